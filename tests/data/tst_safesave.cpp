/*
 * Checks SafeSave::write, which replaces a file's content and reports a Result. On success the
 * file holds the new bytes, one sync is counted, and the directory holds no other file. If the
 * write fails under a file size limit, the old content stays and no extra file is left; if a
 * directory has the target's name, the write is refused and the directory stays.
 */
#include "data/SafeSave.h"
#include "tests/support/Fakes.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QTest>

class TestSafeSave : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_home = std::make_unique<TempHome>(); }
    void cleanup() { m_home.reset(); }

    void replacesTheFileAndSyncs()
    {
        // Created before the write, so its count includes the sync that SafeSave makes.
        CountingSync sync;
        QVERIFY(m_home->write(QStringLiteral("config.json"), "old"));
        QCOMPARE(SafeSave::write(m_home->file(QStringLiteral("config.json")), "new content"),
                 SafeSave::Result::Ok);
        QCOMPARE(m_home->read(QStringLiteral("config.json")), QByteArray("new content"));
        QCOMPARE(sync.count.load(), 1);
        // The only file left is the target, so nothing else written during the save remains in the
        // directory.
        QCOMPARE(QDir(m_home->path()).entryList(QDir::Files), QStringList { "config.json" });
    }

    void failedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("size");
        // Both sizes exceed the 10-byte limit set below, one small and one large.
        QTest::newRow("small buffered write") << 100;
        QTest::newRow("large write") << 200000;
    }
    void failedWriteKeepsTheOldFile()
    {
        QFETCH(int, size);
        QVERIFY(m_home->write(QStringLiteral("config.json"), "old"));
        SafeSave::Result result;
        {
            // The limit lasts only for this block, so the checks that follow run without it.
            FileSizeLimit limit(10);
            result = SafeSave::write(m_home->file(QStringLiteral("config.json")), QByteArray(size, 'n'));
        }
        QCOMPARE(result, SafeSave::Result::WriteFailed);
        QCOMPARE(m_home->read(QStringLiteral("config.json")), QByteArray("old"));
        QCOMPARE(QDir(m_home->path()).entryList(QDir::Files), QStringList { "config.json" });
    }

    void directoryInTheWayIsRefused()
    {
        QVERIFY(QDir(m_home->path()).mkdir(QStringLiteral("config.json")));
        QVERIFY(SafeSave::write(m_home->file(QStringLiteral("config.json")), "x") != SafeSave::Result::Ok);
        QVERIFY(QFileInfo(m_home->file(QStringLiteral("config.json"))).isDir());
    }

private:
    std::unique_ptr<TempHome> m_home;
};

QTEST_GUILESS_MAIN(TestSafeSave)
#include "tst_safesave.moc"
