#include "data/DataStore.h"
#include "network/ProtocolHandler.h"
#include "tests/support/FakeTimers.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SmallDisk.h"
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
// what is held back is written at every orderly end and dropped by a factory reset. A save
// that fails (a full or read-only flash) stays held back until the disk takes it.
class TestHeldBackSaves : public QObject
{
    Q_OBJECT

    enum Kind { Lighting, Page, PreferredSource, Title };
    // What else reads "config.ini" between the changes of a burst.
    enum Reader { NoReader, DownloadServer, SettingsObject };
    // How the flash refuses a save, and what ends the refusal's wait.
    enum Refusal { Full, ReadOnly };
    enum Then { WindowEnds, OrderlyEnd };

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
        // The home on a small disk of its own, which the failing saves fill or lock.
        m_disk = std::make_unique<SmallDisk>(m_sandbox->home.path());
        m_store = std::make_unique<DataStore>();
        m_sandbox->lifecycle.quitCount = 0;
        // The saves of the start are a change of their own: a quiet second after them.
        m_timers->advance(2000);
    }
    void cleanup()
    {
        m_store.reset();
        m_disk.reset();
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

    // A lighting change and a page change whose saves the disk refuses stay held back: once
    // the disk takes writes again they reach it with no other change to carry them, within
    // the window or at an orderly end that comes at once.
    void refusedSaveIsTriedAgain_data()
    {
        QTest::addColumn<int>("refusal");
        QTest::addColumn<int>("then");
        QTest::newRow("full, the window ends") << int(Full) << int(WindowEnds);
        QTest::newRow("full, an orderly end at once") << int(Full) << int(OrderlyEnd);
        QTest::newRow("read-only, the window ends") << int(ReadOnly) << int(WindowEnds);
        QTest::newRow("read-only, an orderly end at once") << int(ReadOnly) << int(OrderlyEnd);
    }
    void refusedSaveIsTriedAgain()
    {
        QFETCH(int, refusal);
        QFETCH(int, then);
        SKIP_WITHOUT_SMALL_DISK(m_disk->failure());
        const LogCapture log;
        QVERIFY(refuse(Refusal(refusal)));
        m_store->SetLightingLevel(4, QStringLiteral("Korvel Protocol"));
        m_store->SetActivePage(2);
        m_timers->advance(100);
        QVERIFY2(log.count("Datastore: Failed to save config") >= 1,
                 qPrintable(log.lines().join('\n')));
        QVERIFY(!log.texts(QtWarningMsg).filter("DataStore: Failed to save settings").isEmpty());

        // Tried again at every window's end while the disk refuses, and no oftener.
        const int settingsFailures
            = log.texts(QtWarningMsg).filter("Failed to save settings").size();
        m_timers->advance(2000);
        QCOMPARE(
            log.texts(QtWarningMsg).filter("Failed to save settings").size() - settingsFailures, 2);
        QVERIFY(!settingsText().contains("Lighting%20Level=4\n"));

        QVERIFY(m_disk->giveRoom());
        if (Then(then) == WindowEnds) {
            m_timers->advance(1000);
        } else {
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
            QCoreApplication::exec();
        }
        QVERIFY2(settingsText().contains("Lighting%20Level=4\n"), settingsText().constData());
        QVERIFY(settingsText().contains("Current%20Page=2\n"));
        QCOMPARE(m_sandbox->readConfig().value("activepage").toInt(), 2);
    }

    // A failed save of config.ini leaves nothing behind: the next good save neither logs a
    // failure nor skips the syncs that make it survive a power cut.
    void goodSaveAfterARefusedOneIsSynced()
    {
        SKIP_WITHOUT_SMALL_DISK(m_disk->failure());
        QVERIFY(refuse(ReadOnly));
        m_store->SetLightingLevel(4, QStringLiteral("Korvel Protocol"));
        QVERIFY(m_disk->giveRoom());
        m_timers->advance(3000);
        QVERIFY(settingsText().contains("Lighting%20Level=4\n"));

        // A single change after a quiet window: saved at once, with the whole-disk sync
        // that ends every sync of config.ini in place.
        const LogCapture log;
        const int syncs = m_sandbox->sync.count;
        m_store->SetLightingLevel(2, QStringLiteral("Korvel Protocol"));
        QVERIFY(settingsText().contains("Lighting%20Level=2\n"));
        QVERIFY2(log.texts(QtWarningMsg).isEmpty(), qPrintable(log.lines().join('\n')));
        QCOMPARE(m_sandbox->sync.count - syncs, 1);
    }

    // A factory reset made while a refused save waits is what stays on disk.
    void factoryResetWinsOverARefusedSave()
    {
        SKIP_WITHOUT_SMALL_DISK(m_disk->failure());
        QFile defaults(DataFiles::cDefaultChannels);
        QVERIFY(defaults.open(QIODevice::ReadOnly));
        const QByteArray defaultTitles = defaults.readAll();

        QVERIFY(refuse(Full));
        setTitles("Refused");
        m_store->SetActivePage(2);
        m_store->SetLightingLevel(4, QStringLiteral("Korvel Protocol"));
        QVERIFY(m_disk->giveRoom());
        m_store->DoFactoryReset();

        m_timers->advance(3000);
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
        m_store.reset();
        QCOMPARE(m_sandbox->home.read(DataFiles::cChannels), defaultTitles);
        QCOMPARE(m_sandbox->readConfig().value("activepage").toInt(), 0);
        QVERIFY2(settingsText().contains("Current%20Page=0\n"), settingsText().constData());
        QVERIFY(settingsText().contains("Lighting%20Level=0\n"));
    }

private:
    [[nodiscard]] bool refuse(Refusal refusal) const
    {
        return refusal == Full ? m_disk->fill() : m_disk->makeReadOnly();
    }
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
    std::unique_ptr<SmallDisk> m_disk;
    std::unique_ptr<DataStore> m_store;
};

QTEST_GUILESS_MAIN(TestHeldBackSaves)
#include "tst_heldbacksaves.moc"
