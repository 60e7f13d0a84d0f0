#include "tests/support/StateMachineRig.h"

#include <QJsonArray>
#include <QMetaEnum>
#include <QTest>

RecordingMenu::RecordingMenu(Backend *backend, DataStore *store, Timeline *timeline)
    : MenuHandler(backend, store, nullptr)
    , m_timeline(timeline)
{
}

void RecordingMenu::enterCellEditMenu()
{
    // The current cell goes into the entry, so a test can tell which cell the edit menu was opened
    // on.
    record(QStringLiteral("enterCellEditMenu %1").arg(GetCurrentCell()));
}

// The reaction is looked up by the first word alone, so "enterCellEditMenu 3" runs the reaction
// stored under "enterCellEditMenu". The slot is appended before the reaction runs, so anything the
// reaction causes appears after it in the timeline. An unknown name yields an empty std::function,
// which tests false and runs nothing.
void RecordingMenu::record(const QString &slot)
{
    m_timeline->append(slot);
    const QString name = slot.section(QLatin1Char(' '), 0, 0);
    if (const auto reaction = reactions.value(name))
        reaction();
}

RecordingFastnet::RecordingFastnet(MulticastSender *sender, Timeline *timeline)
    : FastnetCompiler(sender, nullptr)
    , m_timeline(timeline)
{
}

void RecordingFastnet::SilenceAlarm(unsigned char channel)
{
    m_timeline->append(QStringLiteral("fastnet SilenceAlarm %1").arg(channel));
}

void RecordingFastnet::sendLighting(unsigned char level)
{
    m_timeline->append(QStringLiteral("fastnet sendLighting %1").arg(level));
}

void RecordingFastnet::SendTimerValue(unsigned short time)
{
    m_timeline->append(QStringLiteral("fastnet SendTimerValue %1").arg(time));
}

void RecordingFastnet::RemoteDisplayStart(fastnet_node_t to, unsigned char page)
{
    m_timeline->append(QStringLiteral("fastnet RemoteDisplayStart %1 %2").arg(to).arg(page));
}

void RecordingFastnet::RemoteDisplaySet(fastnet_node_t to, unsigned char index,
                                        unsigned short origin, unsigned char channel, QString label)
{
    // The label comes last, so a label containing blanks still leaves the first four fields at
    // fixed word positions.
    m_timeline->append(QStringLiteral("fastnet RemoteDisplaySet %1 %2 %3 %4 %5")
                           .arg(to)
                           .arg(index)
                           .arg(origin)
                           .arg(channel)
                           .arg(label));
}

void RecordingFastnet::RemoteDisplayEnd(fastnet_node_t to)
{
    m_timeline->append(QStringLiteral("fastnet RemoteDisplayEnd %1").arg(to));
}

RecordingKeypad::RecordingKeypad(DataStore *store, Timeline *timeline)
    : ButtonReader(store, nullptr)
    , m_timeline(timeline)
{
}

RecordingAlarmOutput::RecordingAlarmOutput(Timeline *timeline)
    : GPIOWriter(nullptr)
    , m_timeline(timeline)
{
}

// standIns is built from sandbox.home, which works only because sandbox is declared before
// standIns in MachineParts.
MachineParts::MachineParts(const QJsonObject &config)
    // The stand-ins of the board's inputs below the home: neither GPIO chip nor the I2C
    // bus exists, which the keypad, the output and the sensors log and run on.
    : standIns(sandbox.home.path())
{
    // Config and titles are written before the store is created, because a store starts from the
    // files already in its home; the titles start as an empty object.
    sandbox.writeConfig(config);
    sandbox.writeTitles({});
    store = std::make_unique<DataStore>();
    backend = std::make_unique<Backend>();
    sender = std::make_unique<RecordingSender>(store.get());
    protocol = std::make_unique<ProtocolHandler>(store.get(), sender.get());
    statistics = std::make_unique<Statistics>(nullptr);
    keys = std::make_unique<RecordingKeypad>(store.get(), &timeline);
    fastnet = std::make_unique<RecordingFastnet>(sender.get(), &timeline);
    alarmOutput = std::make_unique<RecordingAlarmOutput>(&timeline);
}

StateMachineRig::StateMachineRig(const QJsonObject &config, bool withWeb)
    : MachineParts(config)
{
    // The menu is made after MachineParts, because it needs the back end and the store.
    menu = std::make_unique<RecordingMenu>(backend.get(), store.get(), &timeline);
    if (withWeb)
        web = std::make_unique<FakeWebRequests>();
    rebuildMachine();
}

void StateMachineRig::rebuildMachine()
{
    // The old machine is destroyed before the new one is made, so the two never exist at once over
    // the same objects.
    machine.reset();
    machine = std::make_unique<QMLStateMachine>(
        backend.get(), store.get(), keys.get(), fastnet.get(), sender.get(), protocol.get(),
        statistics.get(), web.get(), alarmOutput.get(), menu.get(), nullptr);
}

StateMachineRig::~StateMachineRig()
{
    // The machine before the menu and the web interface it is connected to.
    machine.reset();
    // Base-class members such as the store and timeline outlive all three, since the derived
    // class's members go first.
    web.reset();
    menu.reset();
}

QJsonObject StateMachineRig::pagesOf(const QList<int> &cellCounts)
{
    QJsonArray pages;
    // Channels run on across pages. For cellCounts {2, 3}, page 0 shows 100 and 101 and page 1
    // shows 102 to 104; cell i gets pos "i 0 1 12".
    int channel = 100;
    for (int count : cellCounts) {
        QJsonArray fields;
        for (int cell = 0; cell < count; ++cell) {
            fields << QJsonObject { { "channelnumber", channel++ },
                                    { "pos", QStringLiteral("%1 0 1 12").arg(cell) } };
        }
        pages << StoreSandbox::page(fields);
    }
    const QJsonObject mobPage
        = StoreSandbox::page({ QJsonObject { { "channelnumber", 212 }, { "pos", "0 0 12 12" } } });
    return StoreSandbox::minimalConfig(pages, mobPage);
}

bool StateMachineRig::start()
{
    machine->start();
    // The wait is 5000 ms of real time, unscaled. The timeline is cleared even when the wait
    // fails, so the initial states' entry actions never reach a test's timeline.
    const bool running = QTest::qWaitFor([this] { return machine->isRunning(); }, 5000);
    timeline.clear();
    return running;
}

Backend::State StateMachineRig::state() const
{
    return backend->property("state").value<Backend::State>();
}

QString StateMachineRig::stateName() const
{
    // A value with no key in the enum gives a null name from valueToKey, which becomes an empty
    // string.
    return QString::fromLatin1(QMetaEnum::fromType<Backend::State>().valueToKey(state()));
}

int StateMachineRig::cellIndex() const
{
    return backend->property("cellIndex").toInt();
}

bool StateMachineRig::flag(const char *property) const
{
    return backend->property(property).toBool();
}

int StateMachineRig::activePage() const
{
    return store->GetActivePage(false);
}

void StateMachineRig::advance(qint64 ms)
{
    // The store's clock moves before the timers fire, so a handler run by timers.advance already
    // reads the later time.
    sandbox.clock.advance(ms);
    timers.advance(ms);
}

void StateMachineRig::run(const QString &script)
{
    // Several blanks in a row are skipped. Each token runs to completion, with its signal handled
    // directly, before the next one starts.
    for (const QString &token : script.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        step(token);
}

void StateMachineRig::step(const QString &token)
{
    // The branches are tried in order. "+250" moves the clocks 250 ms, and "12=3.5" stores 3.5 on
    // channel 12 with the text "3.5". A number that fails to parse becomes 0.
    if (token.startsWith(QLatin1Char('+'))) {
        advance(token.mid(1).toLongLong());
    } else if (token.contains(QLatin1Char('='))) {
        const double value = token.section(QLatin1Char('='), 1).toDouble();
        store->SetChannelData(token.section(QLatin1Char('='), 0, 0).toInt(), value,
                              QString::number(value), 0, 1);
    } else if (token.startsWith(QLatin1String("menu."))) {
        // The signal is invoked by name with no arguments. A name the menu lacks fails the test,
        // and QVERIFY2 returns from step().
        QVERIFY2(QMetaObject::invokeMethod(menu.get(), qPrintable(token.mid(5))),
                 qPrintable(token));
    } else if (token.startsWith(QLatin1String("alarm:"))) {
        // "alarm:7" raises an alarm for channel 7.
        emit protocol->TriggerAlarm(token.mid(6).toInt());
    } else {
        const QMap<QString, std::function<void()>> steps {
            { "P", [this] { emit keys->pressedPage(); } },
            { "U", [this] { emit keys->pressedUp(); } },
            { "D", [this] { emit keys->pressedDown(); } },
            { "M", [this] { emit keys->pressedMenu(); } },
            { "L", [this] { emit keys->pressedLighting(); } },
            { "X", [this] { emit keys->exitMenu(); } },
            { "test+", [this] { emit menu->toggleTestPage(true); } },
            { "test-", [this] { emit menu->toggleTestPage(false); } },
            { "web+", [this] { emit web->WRH_ToggleTest(true); } },
            { "web-", [this] { emit web->WRH_ToggleTest(false); } },
            { "silent", [this] { emit protocol->SilentAlarm(); } },
            { "mob", [this] { emit protocol->TriggerMOB(); } },
            { "clear", [this] { emit protocol->ClearMOB(); } },
            { "c1+", [this] { emit protocol->contact_closure1(true); } },
            { "c1-", [this] { emit protocol->contact_closure1(false); } },
            { "c2+", [this] { emit protocol->contact_closure2(true); } },
            { "c2-", [this] { emit protocol->contact_closure2(false); } },
            { "humidity", [this] { emit statistics->highHumidityWarning(); } },
            { "temperature", [this] { emit statistics->highTemperatureWarning(); } },
            { "voltage", [this] { emit statistics->lowVoltageWarning(); } },
        };
        // An unknown token fails the test, and QVERIFY2 returns before the lookup below runs.
        QVERIFY2(steps.contains(token), qPrintable(token));
        steps.value(token)();
    }
}
