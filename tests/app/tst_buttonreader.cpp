/*
 * Drives ButtonReader with fake timers and a fake GPIO chip, and compares the signals it gives
 * against a timeline. Key reports from the microcontroller are fed as bitmask text through
 * handleButtonMessage, and edges on the page key line come through the fake chip. Time moves only
 * when a script advances FakeTimers, so each signal is stamped with an exact millisecond.
 * TimelineStore writes splash changes into the same timeline, and the reader takes its
 * orientation, lock and screensaver state from that store. init builds the fakes before each case,
 * and cleanup tears them down in reverse.
 */
#include "Variant.h"
#include "app/ButtonReader.h"
#include "tests/support/FakeGpioChip.h"
#include "tests/support/FakeTimers.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingDataStore.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/StoreSandbox.h"

#include <QTest>

#include <sys/ioctl.h>

namespace {

// Writes what the keypad asked of the store into the same timeline as the signals.
class TimelineStore final : public RecordingDataStore
{
public:
    // Keeps the recording store's behaviour and adds a timeline entry, so a splash change lands in
    // order among the reader's signals.
    void toggleSplash(bool active) override
    {
        RecordingDataStore::toggleSplash(active);
        note(active ? QStringLiteral("splash on") : QStringLiteral("splash off"));
    }
    // Does nothing until init points it at record.
    std::function<void(const QString &)> note = [](const QString &) {};
};

} // namespace

class TestButtonReader : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_quiet = std::make_unique<LogCapture>();
        // The store's sandbox: the boot loader's tool that the store runs at its start is
        // only recorded, and the board model is a stand-in.
        m_sandbox = std::make_unique<StoreSandbox>();
        m_timers = std::make_unique<FakeTimers>();
        m_chip = std::make_unique<FakeGpioChip>();
        // Points the reader at the fake chip through the environment. It is dropped in cleanup
        // before the chip it names.
        m_chipPath
            = std::make_unique<ScopedEnv>("ZELVO_KEY_GPIO_CHIP", m_chip->path().toLocal8Bit());
        m_store = std::make_unique<TimelineStore>();
        // The store is made after the timers, so every entry it notes is stamped by the fake
        // clock.
        m_store->note = [this](const QString &event) { record(event); };
        m_timeline.clear();
    }
    void cleanup()
    {
        // Runs in reverse order of init. The reader goes first because it holds a raw pointer to
        // the store and has a line requested on the chip.
        m_reader.reset();
        m_store.reset();
        m_chipPath.reset();
        m_chip.reset();
        m_timers.reset();
        m_sandbox.reset();
        m_quiet.reset();
    }

    // A script of key reports (decimal masks, sent with the CR the microcontroller
    // appends) and waits (+ms), and the signals it must give, each at its time.
    void keypad_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("screensaver");
        QTest::addColumn<bool>("testMode");
        QTest::addColumn<QStringList>("expected");
        // Masks have one bit per key: 1 page (button 0), 2 up, 4 down, 8 menu, 16 lighting (button
        // 4). Up and down are named as in landscape, and both portrait orientations swap them.
        const int landscape = Qt::LandscapeOrientation;
        const int portrait = Qt::PortraitOrientation;
        const int invertedPortrait = Qt::InvertedPortraitOrientation;

        QTest::newRow("single press, no repeat after release")
            << "0 2 +100 0 +2000" << landscape << false << false << false
            << QStringList { "button 1 @0", "up @0" };
        QTest::newRow("each key's signal")
            << "1 0 2 0 4 0 8 0" << landscape << false << false << false
            << QStringList { "button 0 @0", "page @0", "button 1 @0", "up @0",
                             "button 2 @0", "down @0", "button 3 @0", "menu @0" };
        QTest::newRow("portrait swaps the arrows")
            << "2 0 4 0" << portrait << false << false << false
            << QStringList { "button 1 @0", "down @0", "button 2 @0", "up @0" };
        QTest::newRow("inverted portrait swaps them too")
            << "2 0" << invertedPortrait << false << false << false
            << QStringList { "button 1 @0", "down @0" };
        // Repeats start 800 ms into the hold. The gaps then halve from 400 to 50 ms and stay at
        // 50, giving 800, 1200, 1400, 1500, 1550 and 1600.
        QTest::newRow("arrow held repeats faster and faster")
            << "2 +1600 0 +1000" << landscape << false << false << false
            << QStringList { "button 1 @0", "up @0",    "up @800",  "up @1200",
                             "up @1400",    "up @1500", "up @1550", "up @1600" };
        QTest::newRow("page and menu keys do not repeat")
            << "1 +3000 0 8 +3000 0" << landscape << false << false << false
            << QStringList { "button 0 @0", "page @0", "button 3 @3000", "menu @3000" };
        QTest::newRow("lighting key acts on release")
            << "16 +1999 0" << landscape << false << false << false
            << QStringList { "button 4 @0", "lighting @1999" };
        // Held for 2000 ms, the lighting key turns the splash on and exits, and its release gives
        // no lighting signal. Released at 1999, it still does.
        QTest::newRow("lighting key held shows the screensaver")
            << "16 +2000 0 +100" << landscape << false << false << false
            << QStringList { "button 4 @0", "splash on @2000", "exit @2000" };
        // The up-and-down chord emits no key signal. The +199 then +1 shows the lock falls at
        // exactly 200 ms.
        QTest::newRow("arrows together lock after 200 ms")
            << "6 +199 +1 0" << landscape << false << false << false
            << QStringList { "lock true @200" };
        // A second report of the chord at 150 ms starts the 200 ms wait over, so a release at 300
        // ms locks nothing.
        QTest::newRow("a repeated chord report restarts the lock wait")
            << "6 +150 6 +150 0" << landscape << false << false << false << QStringList {};
        QTest::newRow("arrows held 10 s also reset the keypad")
            << "6 +10000 0" << landscape << false << false << false
            << QStringList { "lock true @200", "reset @10000" };
        QTest::newRow("three keys never lock but reset")
            << "7 +10000 0" << landscape << false << false << false
            << QStringList { "reset @10000" };
        // Going from two keys to three at 5000 ms keeps the reset clock, which fires 10000 ms
        // after the first chord report.
        QTest::newRow("hold time counts from the first chord report")
            << "6 +5000 7 +5000 0" << landscape << false << false << false
            << QStringList { "lock true @200", "reset @10000" };
        // Leaving a chord for one key reports that key only if no key was pressed before the
        // chord.
        QTest::newRow("falling back from a fresh chord reports the key")
            << "0 6 2" << landscape << false << false << false
            << QStringList { "button 1 @0", "up @0" };
        QTest::newRow("falling back after a press reports nothing")
            << "0 2 6 2" << landscape << false << false << false
            << QStringList { "button 1 @0", "up @0" };
        QTest::newRow("moving to another key reports nothing")
            << "2 4 0" << landscape << false << false << false
            << QStringList { "button 1 @0", "up @0" };
        QTest::newRow("lighting key into a chord is cancelled")
            << "16 18 0" << landscape << false << false << false << QStringList { "button 4 @0" };
        // 32 and 256 lie above the five key bits: 32 alone gives nothing, and 258 acts as 2.
        QTest::newRow("bits above the keys are ignored")
            << "32 258 0" << landscape << false << false << false
            << QStringList { "button 1 @0", "up @0" };
        // A report that is not a number counts as all keys up, so the held lighting key gives its
        // release action.
        QTest::newRow("unreadable report releases the keys")
            << "16 x" << landscape << false << false << false
            << QStringList { "button 4 @0", "lighting @0" };
        // While locked, pressedButton still fires for each press, but up, lighting, the splash
        // after 2100 ms held, and page do not.
        QTest::newRow("locked: presses reported, nothing else")
            << "2 +1000 0 16 +2100 0 1 0" << landscape << true << false << false
            << QStringList { "button 1 @0", "button 4 @1000", "button 0 @3100" };
        QTest::newRow("locked: the chord unlocks") << "6 +200 0" << landscape << true << false
                                                   << false << QStringList { "lock false @200" };
        // The first press only turns the splash off. The second press acts as usual.
        QTest::newRow("screensaver: a press only wakes the display")
            << "2 0 2 0" << landscape << false << true << false
            << QStringList { "button 1 @0", "splash off @0", "button 1 @0", "up @0" };
        // In test mode each press asks the store for key lighting at level 5, with a colour per
        // key, in place of the key's action.
        QTest::newRow("test mode lights the keypad")
            << "1 0 2 0 16 0" << landscape << false << false << true
            << QStringList { "button 0 @0",     "keylight 5 R @0", "button 1 @0",
                             "keylight 5 G @0", "button 4 @0",     "keylight 5 F @0" };
        // A key held for 800 ms in test mode emits exitMenu.
        QTest::newRow("test mode: a held key leaves")
            << "1 +800 0" << landscape << false << false << true
            << QStringList { "button 0 @0", "keylight 5 R @0", "exit @800" };
    }
    void keypad()
    {
        QFETCH(QString, script);
        QFETCH(int, orientation);
        QFETCH(bool, locked);
        QFETCH(bool, screensaver);
        QFETCH(bool, testMode);
        QFETCH(QStringList, expected);
        // Store state is set before the reader is made, so it is in place from the first report.
        m_store->orientation = Qt::ScreenOrientation(orientation);
        m_store->keypadLock = locked;
        m_store->screensaverActive = screensaver;
        startReader();
        if (testMode)
            m_reader->enableTestMode();

        // Steps run in order. A step of +N moves the fake clock N ms and fires the timers that
        // fall due; any other step is a report sent with the CR appended.
        for (const QString &step : script.split(QLatin1Char(' '))) {
            if (step.startsWith(QLatin1Char('+')))
                m_timers->advance(step.mid(1).toInt());
            else
                m_reader->handleButtonMessage(step + QLatin1Char('\r'));
        }
        QCOMPARE(m_timeline, expected);
    }

    void lockIsStoredAndReadBack()
    {
        startReader();
        m_reader->handleButtonMessage(QStringLiteral("6\r"));
        m_timers->advance(200);
        // Exactly one lock write reached the store, and it was true.
        QCOMPARE(m_store->keypadLockWrites, QList<bool> { true });

        // A new reader (the next start) finds the keypad locked.
        m_reader.reset();
        m_timeline.clear();
        startReader();
        press(QStringLiteral("2"));
        QCOMPARE(m_timeline, QStringList { "button 1 @200" });
    }

    void testModeEnds()
    {
        startReader();
        m_reader->enableTestMode();
        press(QStringLiteral("1"));
        // After disableTestMode the same key gives its page action again.
        m_reader->disableTestMode();
        press(QStringLiteral("1"));
        QCOMPARE(m_timeline,
                 (QStringList { "button 0 @0", "keylight 5 R @0", "button 0 @0", "page @0" }));
    }

    // The page key on the GPIO line: edges (F falling, R rising) and waits (+ms).
    void gpioKey_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QStringList>("expected");
        // Falling edges are presses on the pulled-up line. A press is reported 50 ms after the
        // first falling edge if the line is low again by then.
        QTest::newRow("press held past 50 ms")
            << "F +49 +1 R +50" << false << QStringList { "button 0 @50", "page @50" };
        QTest::newRow("press and release within 50 ms") << "F +20 R +30" << false << QStringList {};
        // With F at 0, R at 30 and F at 40, the report still comes at 50, timed from the first
        // edge and not the last.
        QTest::newRow("bounces do not move the window")
            << "F +30 R +10 F +10" << false << QStringList { "button 0 @50", "page @50" };
        QTest::newRow("held key does not repeat")
            << "F +5000 R +50" << false << QStringList { "button 0 @50", "page @50" };
        QTest::newRow("locked keypad: the GPIO key still works")
            << "F +50" << true << QStringList { "button 0 @50", "page @50" };
    }
    void gpioKey()
    {
        QFETCH(QString, script);
        QFETCH(bool, locked);
        QFETCH(QStringList, expected);
        m_store->keypadLock = locked;
        // Both flags follow locked, so the locked row also has the screensaver on.
        m_store->screensaverActive = locked; // neither lock nor screensaver holds it back
        startReader();

        for (const QString &step : script.split(QLatin1Char(' '))) {
            if (step.startsWith(QLatin1Char('+')))
                m_timers->advance(step.mid(1).toInt());
            else
                edge(step == QLatin1String("R"));
        }
        QCOMPARE(m_timeline, expected);
    }

    void gpioLineAsRequested()
    {
        LogCapture log;
        startReader();
        const FakeGpioChip::Line line = m_chip->line(Variant::cKeyGpioLine);
        QVERIFY(line.requested);
        QCOMPARE(line.consumer, QByteArray("ButtonReader"));
        // The line is an input with pull-up, watching both edges.
        QCOMPARE(line.flags,
                 quint64(GPIO_V2_LINE_FLAG_INPUT | GPIO_V2_LINE_FLAG_BIAS_PULL_UP
                         | GPIO_V2_LINE_FLAG_EDGE_RISING | GPIO_V2_LINE_FLAG_EDGE_FALLING));
        QCOMPARE(
            log.texts(),
            QStringList {
                QStringLiteral("ButtonReader initialized on line %1").arg(Variant::cKeyGpioLine) });
        // Dropping the reader releases the line.
        m_reader.reset();
        QVERIFY(!m_chip->line(Variant::cKeyGpioLine).requested);
    }

    void gpioFailuresLeaveTheKeypad_data()
    {
        QTest::addColumn<QByteArray>("chipPath");
        QTest::addColumn<int>("requestError");
        QTest::addColumn<QString>("warning");
        QTest::newRow("no chip") << QByteArray("/nonexistent/gpiochip0") << 0
                                 << "Failed to open GPIO chip: \"/nonexistent/gpiochip0\" , error: "
                                    "unable to open GPIO chip /nonexistent/gpiochip0: No such file "
                                    "or directory";
        // An empty path means the fake chip, which refuses the line request with EBUSY.
        QTest::newRow("line refused")
            << QByteArray() << EBUSY
            << QStringLiteral("Failed to request GPIO line %1 , error: unable to request lines "
                              "from /dev/fake-gpiochip: Device or resource busy")
                   .arg(Variant::cKeyGpioLine);
    }
    void gpioFailuresLeaveTheKeypad()
    {
        QFETCH(QByteArray, chipPath);
        QFETCH(int, requestError);
        QFETCH(QString, warning);
        m_chip->failRequest = requestError;
        // This ScopedEnv overrides the one from init, for this case only.
        const ScopedEnv path("ZELVO_KEY_GPIO_CHIP",
                             chipPath.isEmpty() ? m_chip->path().toLocal8Bit() : chipPath);
        LogCapture log;
        startReader();
        QCOMPARE(log.entries().size(), 1);
        QCOMPARE(log.entries().at(0).type, QtWarningMsg);
        QCOMPARE(log.entries().at(0).message, warning);

        // Without the GPIO line, the serial keypad still works.
        press(QStringLiteral("2"));
        QCOMPARE(m_timeline, (QStringList { "button 1 @0", "up @0" }));
    }

    void failedEventReadIsLogged()
    {
        startReader();
        LogCapture log;
        // The failure is set after start, so it is the next edge's read that fails.
        m_chip->failRead = EIO;
        edge(false);
        m_timers->advance(100);
        QCOMPARE(log.texts(),
                 QStringList { "Failed to read GPIO event: unable to read edge "
                               "events: Input/output error" });
        QCOMPARE(m_timeline, QStringList {});

        // The reader goes on reading after a failure: an edge at 100 ms is reported 50 ms later,
        // at 150.
        edge(false);
        m_timers->advance(50);
        QCOMPARE(m_timeline, (QStringList { "button 0 @150", "page @150" }));
    }

private:
    void startReader()
    {
        // The reader gets a raw pointer to the store, which outlives it through cleanup's order.
        m_reader = std::make_unique<ButtonReader>(m_store.get());
        ButtonReader *reader = m_reader.get();
        connect(reader, &ButtonReader::pressedButton, this,
                [this](int key) { record(QStringLiteral("button %1").arg(key)); });
        connect(reader, &ButtonReader::pressedPage, this, [this] { record("page"); });
        connect(reader, &ButtonReader::pressedUp, this, [this] { record("up"); });
        connect(reader, &ButtonReader::pressedDown, this, [this] { record("down"); });
        connect(reader, &ButtonReader::pressedMenu, this, [this] { record("menu"); });
        connect(reader, &ButtonReader::pressedLighting, this, [this] { record("lighting"); });
        connect(reader, &ButtonReader::resetKeyboard, this, [this] { record("reset"); });
        connect(reader, &ButtonReader::exitMenu, this, [this] { record("exit"); });
        connect(reader, &ButtonReader::lockKeyboard, this, [this](bool lock) {
            record(lock ? QStringLiteral("lock true") : QStringLiteral("lock false"));
        });
        // Key lighting shows as its level and the colour's char value.
        connect(m_store.get(), &DataStore::ButtonLightingUpdate, this,
                [this](unsigned char level, ButtonLighting colour) {
                    record(QStringLiteral("keylight %1 %2").arg(level).arg(QChar(char(colour))));
                });
    }

    void press(const QString &mask)
    {
        // A full press is the mask and then 0 for all keys up, both at the same clock time.
        m_reader->handleButtonMessage(mask + QLatin1Char('\r'));
        m_reader->handleButtonMessage(QStringLiteral("0\r"));
    }

    // One edge on the key line, delivered through the event loop as on the board.
    void edge(bool rising)
    {
        m_chip->edge(Variant::cKeyGpioLine, rising);
        const int fd = m_chip->requestFd(Variant::cKeyGpioLine);
        // Waits in real time, turning the event loop, until the reader has read every byte pending
        // on the line's request fd. This makes each edge taken in before the next step, and it
        // fails after 2000 ms.
        QTRY_VERIFY_WITH_TIMEOUT(pendingBytes(fd) == 0, 2000);
    }

    static int pendingBytes(int fd)
    {
        int bytes = 0;
        // FIONREAD gives the unread byte count. An ioctl failure returns -1, which never equals 0,
        // so the wait above runs out.
        return ::ioctl(fd, FIONREAD, &bytes) == 0 ? bytes : -1;
    }

    void record(const QString &event)
    {
        // Each entry is stamped with the fake clock, not wall time, so expected times are exact.
        m_timeline << QStringLiteral("%1 @%2").arg(event).arg(m_timers->now());
    }

    std::unique_ptr<LogCapture> m_quiet;
    std::unique_ptr<StoreSandbox> m_sandbox;
    std::unique_ptr<FakeTimers> m_timers;
    std::unique_ptr<FakeGpioChip> m_chip;
    std::unique_ptr<ScopedEnv> m_chipPath;
    std::unique_ptr<TimelineStore> m_store;
    std::unique_ptr<ButtonReader> m_reader;
    QStringList m_timeline;
};

QTEST_GUILESS_MAIN(TestButtonReader)
#include "tst_buttonreader.moc"
