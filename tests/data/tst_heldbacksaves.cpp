#include "data/DataStore.h"
#include "network/ProtocolHandler.h"
#include "tests/support/FakeTimers.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/StoreSandbox.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <memory>

#include <sys/stat.h>

// The saves of "config.json", "config.ini" and "headings.json" while the display network
// changes them in bursts: a single change is saved at once, a burst once a second, and
// what is held back is written at every orderly end and dropped by a factory reset.
class TestHeldBackSaves : public QObject
{
    Q_OBJECT

    enum Kind { Lighting, Page, PreferredSource, Title };
    // What else reads "config.ini" between the changes of a burst.
    enum Reader { NoReader, DownloadServer, SettingsObject };

    static constexpr int kCommandsASecond = 10;
    static constexpr int kSeconds = 5;
    // The files filesOnDisk() looks at, and which of them each kind of change writes.
    static constexpr const char *kSavedFiles[] = { "config.json", "config.ini", "headings.json" };
    static constexpr int kFilesOf[] = { 0b010, 0b011, 0b010, 0b100 };
    // Values that differ from one second's last change to the next one's.
    static constexpr int kLevels[] = { 0, 4, 2, 1 };
    static constexpr int kPages = 3;

private slots:
    void init()
    {
        m_sandbox = std::make_unique<StoreSandbox>();
        m_hold = std::make_unique<ScopedEnv>("ZELVO_SAVE_HOLD_MS", "1000");
        m_timers = std::make_unique<FakeTimers>();
        m_store = std::make_unique<DataStore>();
        m_sandbox->lifecycle.quitCount = 0;
        // The saves of the start are a change of their own: a quiet second after them.
        m_timers->advance(2000);
    }
    void cleanup()
    {
        m_store.reset();
        m_timers.reset();
        m_hold.reset();
        m_sandbox.reset();
    }

    void burstIsSavedOnceASecond_data()
    {
        kinds();
        // Nothing that reads the settings between the changes writes what is held back.
        QTest::newRow("lighting levels, the download server read between")
            << int(Lighting) << int(DownloadServer);
        QTest::newRow("preferred sources, another settings object on the file between")
            << int(PreferredSource) << int(SettingsObject);
    }
    void burstIsSavedOnceASecond()
    {
        QFETCH(int, kind);
        QFETCH(int, reader);
        const int before = m_sandbox->sync.count;

        // The first change after a quiet second is on disk at once, each of its files
        // followed by a whole-disk sync, as every single change is.
        apply(Kind(kind), 1);
        const int firstChange = m_sandbox->sync.count - before;
        QVERIFY(firstChange >= 1);
        QVERIFY(onDisk(Kind(kind), 1));

        // Then each file is saved at most once a second, synced by itself: no whole-disk
        // sync. The timers deliver posted events too, so a file that writes itself back
        // at the next pass of the event loop (config.ini) would be seen.
        QList<ino_t> shown = filesOnDisk();
        QList<int> writes(shown.size(), 0);
        int last = 1;
        for (int step = 1; step < kCommandsASecond * kSeconds; ++step) {
            m_timers->advance(1000 / kCommandsASecond);
            last = step + 1;
            apply(Kind(kind), last);
            read(Reader(reader));
            const QList<ino_t> now = filesOnDisk();
            for (int file = 0; file < now.size(); ++file)
                writes[file] += now.at(file) != shown.at(file) ? 1 : 0;
            shown = now;
        }
        for (int file = 0; file < writes.size(); ++file) {
            const bool changed = kFilesOf[kind] & (1 << file);
            QVERIFY2(writes.at(file) <= kSeconds && writes.at(file) >= (changed ? kSeconds - 1 : 0),
                     qPrintable(QStringLiteral("%1 written %2 times in %3 s")
                                    .arg(kSavedFiles[file])
                                    .arg(writes.at(file))
                                    .arg(kSeconds)));
        }
        QCOMPARE(m_sandbox->sync.count - before, firstChange);
        QVERIFY(!onDisk(Kind(kind), last));
        // The last change is on disk within a second.
        m_timers->advance(1000);
        QVERIFY(onDisk(Kind(kind), last));
        m_timers->advance(5000);
        QCOMPARE(m_sandbox->sync.count - before, firstChange);
    }

    // Both files of one change are saved at once, not one of them a second later.
    void oneChangeSavesAllItsFilesAtOnce()
    {
        m_store->SetActivePage(1);
        QCOMPARE(m_sandbox->readConfig().value("activepage").toInt(), 1);
        QVERIFY(settingsText().contains("Current%20Page=1"));
    }

    // Datagrams read together in one pass of the event loop are a burst too: the titles
    // file is saved at once for the first, then held back.
    void burstInOnePassIsHeldBack()
    {
        const int before = m_sandbox->sync.count;
        for (int round = 1; round <= 20; ++round)
            setTitles(QStringLiteral("Round %1").arg(round));
        QCOMPARE(m_sandbox->sync.count, before + 1);
        QVERIFY(titlesOnDisk().contains("\"Round 1\""));
        m_timers->advance(1000);
        QVERIFY(titlesOnDisk().contains("\"Round 20\""));
    }

    void quitWritesWhatIsHeldBack_data() { kinds(); }
    void quitWritesWhatIsHeldBack()
    {
        QFETCH(int, kind);
        apply(Kind(kind), 1);
        m_timers->advance(100);
        apply(Kind(kind), 2);
        m_timers->advance(100);
        QVERIFY(!onDisk(Kind(kind), 2));
        // An orderly end of the event loop, as a quit or a caught signal ends it.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
        QVERIFY(onDisk(Kind(kind), 2));
    }

    void factoryResetDropsWhatIsHeldBack()
    {
        QFile defaults(DataFiles::cDefaultChannels);
        QVERIFY(defaults.open(QIODevice::ReadOnly));
        const QByteArray defaultTitles = defaults.readAll();

        setTitles("First");
        m_timers->advance(100);
        setTitles("Held back");
        m_store->SetActivePage(1);
        m_store->DoFactoryReset();
        QCOMPARE(m_sandbox->lifecycle.quitCount, 1);
        QCOMPARE(m_sandbox->home.read(DataFiles::cChannels), defaultTitles);

        // Neither the window's end, nor a change on the way out, nor the end writes over it.
        m_timers->advance(2000);
        setTitles("After the reset");
        m_store->SetLightingLevel(4, QStringLiteral("Korvel Protocol"));
        m_store.reset();
        QCOMPARE(m_sandbox->home.read(DataFiles::cChannels), defaultTitles);
        QCOMPARE(m_sandbox->readConfig().value("activepage").toInt(), 0);
        QVERIFY(settingsText().contains("Lighting%20Level=0"));
        QVERIFY(settingsText().contains("Current%20Page=0"));
    }

private:
    static void kinds()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("reader");
        QTest::newRow("lighting levels (config.ini)") << int(Lighting) << int(NoReader);
        QTest::newRow("pages (config.json and config.ini)") << int(Page) << int(NoReader);
        QTest::newRow("preferred sources (config.ini)") << int(PreferredSource) << int(NoReader);
        QTest::newRow("titles (headings.json)") << int(Title) << int(NoReader);
    }
    void read(Reader reader)
    {
        switch (reader) {
        case NoReader:
            break;
        case DownloadServer: {
            // The display-network handler looks up the download server as it starts.
            const ProtocolHandler handler(m_store.get(), nullptr);
            break;
        }
        case SettingsObject: {
            const QSettings settings(m_sandbox->home.file(DataFiles::cSettings),
                                     QSettings::IniFormat);
            (void)settings.value(Settings::cLightingLevel);
            break;
        }
        }
    }
    void apply(Kind kind, int round)
    {
        switch (kind) {
        case Lighting:
            m_store->SetLightingLevel(kLevels[round % 4], QStringLiteral("Korvel Protocol"));
            break;
        case Page:
            m_store->SetActivePage(uchar(round % kPages));
            break;
        case PreferredSource:
            m_store->SetFastnetOriginMap(QStringLiteral("73:%1").arg(round));
            break;
        case Title:
            setTitles(QStringLiteral("Round %1").arg(round));
            break;
        }
    }
    bool onDisk(Kind kind, int round) const
    {
        switch (kind) {
        case Lighting:
            return settingsText().contains(
                "Lighting%20Level=" + QByteArray::number(kLevels[round % 4]) + '\n');
        case Page:
            return m_sandbox->readConfig().value("activepage").toInt() == round % kPages
                && settingsText().contains("Current%20Page=" + QByteArray::number(round % kPages)
                                           + '\n');
        case PreferredSource:
            return settingsText().contains("nodes=73:" + QByteArray::number(round) + '\n');
        case Title:
            return titlesOnDisk().contains(QStringLiteral("Round %1").arg(round).toUtf8() + '"');
        }
        return false;
    }
    void setTitles(const QString &title)
    {
        m_store->SetChannelTitle(65, title);
        m_store->SaveChannels(DataFiles::cChannels);
    }
    [[nodiscard]] QByteArray settingsText() const
    {
        return m_sandbox->home.read(DataFiles::cSettings);
    }
    // Which files stand on disk: every save renames a new file into place.
    [[nodiscard]] QList<ino_t> filesOnDisk() const
    {
        QList<ino_t> inodes;
        for (const char *name : kSavedFiles) {
            struct stat info = {};
            inodes << (::stat(QFile::encodeName(m_sandbox->home.file(name)).constData(), &info) == 0
                           ? info.st_ino
                           : 0);
        }
        return inodes;
    }
    [[nodiscard]] QByteArray titlesOnDisk() const
    {
        return m_sandbox->home.read(DataFiles::cChannels);
    }

    std::unique_ptr<StoreSandbox> m_sandbox;
    std::unique_ptr<ScopedEnv> m_hold;
    std::unique_ptr<FakeTimers> m_timers;
    std::unique_ptr<DataStore> m_store;
};

QTEST_GUILESS_MAIN(TestHeldBackSaves)
#include "tst_heldbacksaves.moc"
