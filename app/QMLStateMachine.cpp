// The state chart: alarm, warning, man-overboard, contact and user-interface regions,
// and the connections the constructor makes. Automatic page switching, the sixth
// region, is in QMLStateMachinePageSwitching.cpp.

#include "app/QMLStateMachine.h"

#include "app/BoolTransition.h"
#include "app/ButtonReader.h"
#include "app/GPIOWriter.h"
#include "app/SingleShotTimer.h"
#include "app/Statistics.h"
#include "data/DataStore.h"
#include "menu/MenuHandler.h"
#include "network/FastnetCompiler.h"
#include "network/MulticastSender.h"
#include "network/ProtocolHandler.h"

#include <QState>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

// Intervals in milliseconds for the single-shot timers: cell choice falls back to the data screen
// after 5 s, the menu after 60 s without a key, a man-overboard page that a page press hid comes
// back after 5 s, each page press holds for 5 s, a warning title shows for 5 s, and the test page
// is asked for fresh text every 100 ms.
constexpr int kSelectMs = 5000;
constexpr int kMenuTimeoutMs = 60000;
constexpr int kMobReturnMs = 5000;
constexpr int kPageHoldMs = 5000;
constexpr int kWarningMs = 5000;
constexpr int kTestRefreshMs = 100;

// Parenting the state to its region puts it in that region's tree; with a null parent, as for the
// root, it has no owner until the machine's addState takes it.
QState *newState(QState *parent, const char *name, QState::ChildMode mode = QState::ExclusiveStates)
{
    auto *state = new QState(mode, parent);
    state->setObjectName(QLatin1String(name));
    return state;
}

} // namespace

// Each timer is created with this object as its parent, so each lives as long as the state
// machine.
QMLStateMachine::QMLStateMachine(Backend *backend, DataStore *store, ButtonReader *buttons,
                                 FastnetCompiler *fastnet, MulticastSender *sender,
                                 ProtocolHandler *protocol, Statistics *statistics,
                                 QObject *webRequests, GPIOWriter *alarmOutput, MenuHandler *menu,
                                 QObject *parent)
    : QObject(parent)
    , backend(backend)
    , dataStore(store)
    , buttonReader(buttons)
    , menuHandler(menu)
    , fastnetCompiler(fastnet)
    , protocolHandler(protocol)
    , statistics(statistics)
    , gpioWriter(alarmOutput)
    , pageHoldTimer(SingleShotTimer::create(this))
    , selectTimer(SingleShotTimer::create(this))
    , menuTimer(SingleShotTimer::create(this))
    , mobTimer(SingleShotTimer::create(this))
    , contextTimer(SingleShotTimer::create(this))
    , warningTimer(SingleShotTimer::create(this))
    , testTimer(SingleShotTimer::create(this))
{
    machine.setObjectName(QStringLiteral("QMLStateMachine"));
    // The intervals are in place before any entry action can start a timer.
    pageHoldTimer->setInterval(kPageHoldMs);
    selectTimer->setInterval(kSelectMs);
    menuTimer->setInterval(kMenuTimeoutMs);
    mobTimer->setInterval(kMobReturnMs);
    warningTimer->setInterval(kWarningMs);
    testTimer->setInterval(kTestRefreshMs);

    // Regions are entered, and take their transitions, in this order.
    auto *root = newState(nullptr, "root", QState::ParallelStates);
    // The order also matters for building: the UI region wires transitions to alarmOn, alarmOff
    // and mobOn, which the alarm and man-overboard builders set, so they must run first.
    buildAlarmRegion(root);
    buildWarningRegion(root);
    buildMobRegion(root);
    buildContactRegion(root);
    buildUiRegion(root, webRequests);
    buildContextRegion(root);

    connectServices(sender);

    // Entering the parallel root enters every region at once, each in its initial state.
    machine.addState(root);
    machine.setInitialState(root);

    // The key lock shown at start comes from the store; afterwards the button reader's
    // lockKeyboard signal keeps it current.
    writeBackend("keylock", dataStore->IsKeypadLock());
}

QMLStateMachine::~QMLStateMachine() = default;

void QMLStateMachine::start()
{
    // QStateMachine enters the initial states once control is back in the event loop; their entry
    // actions then write alarm, warning and MOB as false, drive the contact output low and show
    // the data screen with no cell chosen.
    machine.start();
}

void QMLStateMachine::onEntry(QAbstractState *state, std::function<void()> action)
{
    // The action runs on every entry, including a transition from a state to itself, which exits
    // and re-enters it; the cell, page and menu keys rely on that to act once per press.
    connect(state, &QAbstractState::entered, this, std::move(action));
}

void QMLStateMachine::onExit(QAbstractState *state, std::function<void()> action)
{
    connect(state, &QAbstractState::exited, this, std::move(action));
}

void QMLStateMachine::writeBackend(const char *property, const QVariant &value)
{
    // The names written here, such as "cellIndex" and "MOB", are read back from the backend
    // elsewhere in this class, so the backend's properties are the shared state between the
    // machine and the views.
    backend->setProperty(property, value);
}

void QMLStateMachine::buildAlarmRegion(QState *root)
{
    auto *region = newState(root, "alarmRegion");
    alarmOff = newState(region, "alarmOff");
    alarmOn = newState(region, "alarmOn");
    region->setInitialState(alarmOff);

    // Emitting exitAlarmState takes the screen off the alarm page; when the alarm screen is not
    // up, no transition listens.
    onEntry(alarmOff, [this] {
        writeBackend("alarm", false);
        emit exitAlarmState();
    });
    onEntry(alarmOn, [this] {
        writeBackend("alarm", true);
        // With alarm_Show false the alarm is only flagged; the screen stays where it is.
        if (backend->property("alarm_Show").toBool())
            emit enterAlarmState();
    });

    // alarmOn has no TriggerAlarm transition, so a second alarm does not re-enter it; handleAlarm
    // still updates the title and channel.
    alarmOff->addTransition(protocolHandler, &ProtocolHandler::TriggerAlarm, alarmOn);
    alarmOn->addTransition(protocolHandler, &ProtocolHandler::SilentAlarm, alarmOff);
    // Leaving the alarm screen by any way ends the alarm here; that transition is
    // added with the screen's state (buildUiRegion).
}

void QMLStateMachine::buildWarningRegion(QState *root)
{
    auto *region = newState(root, "warningRegion");
    auto *none = newState(region, "warningNone");
    auto *humidity = newState(region, "warningHumidity");
    auto *temperature = newState(region, "warningTemperature");
    auto *voltage = newState(region, "warningVoltage");
    region->setInitialState(none);

    onEntry(none, [this] {
        writeBackend("warning", false);
        warningTimer->stop();
    });
    // Each state gets its own title, captured by value, but all three share one timer; only one
    // warning state is active at a time, so its start and the timeout back to none belong to
    // whichever is showing.
    const auto showWarning = [this, none](QState *state, const QString &title) {
        onEntry(state, [this, title] {
            writeBackend("warning", true);
            writeBackend("warningTitle", title);
            warningTimer->start();
        });
        state->addTransition(warningTimer, &SingleShotTimer::timeout, none);
    };
    showWarning(humidity, QStringLiteral("High Humidity"));
    showWarning(temperature, QStringLiteral("High Temperature"));
    showWarning(voltage, QStringLiteral("Low Voltage"));

    // A newer warning replaces the title at once; the same one again restarts its 5 s.
    for (QState *from : { none, humidity, temperature, voltage }) {
        from->addTransition(statistics, &Statistics::highHumidityWarning, humidity);
        from->addTransition(statistics, &Statistics::highTemperatureWarning, temperature);
        from->addTransition(statistics, &Statistics::lowVoltageWarning, voltage);
    }
}

void QMLStateMachine::buildMobRegion(QState *root)
{
    auto *region = newState(root, "mobRegion");
    auto *mobOff = newState(region, "mobOff");
    mobOn = newState(region, "mobOn");
    region->setInitialState(mobOff);

    // A ClearMOB while already off re-enters this state, so the MOB flag is written false and a
    // running return timer is stopped even then.
    onEntry(mobOff, [this] {
        writeBackend("MOB", false);
        mobTimer->stop();
    });
    onEntry(mobOn, [this] { writeBackend("MOB", true); });

    // Either the menu or the network can raise or clear man overboard; a trigger while it is on
    // has no transition and changes nothing.
    mobOff->addTransition(menuHandler, &MenuHandler::TriggerMOB, mobOn);
    mobOff->addTransition(menuHandler, &MenuHandler::ClearMOB, mobOff);
    mobOn->addTransition(menuHandler, &MenuHandler::ClearMOB, mobOff);
    mobOff->addTransition(protocolHandler, &ProtocolHandler::TriggerMOB, mobOn);
    mobOff->addTransition(protocolHandler, &ProtocolHandler::ClearMOB, mobOff);
    mobOn->addTransition(protocolHandler, &ProtocolHandler::ClearMOB, mobOff);
}

void QMLStateMachine::buildContactRegion(QState *root)
{
    auto *region = newState(root, "contactRegion");
    auto *none = newState(region, "contactNone");
    auto *contact1 = newState(region, "contact1");
    auto *contact2 = newState(region, "contact2");
    auto *both = newState(region, "contactBoth");
    region->setInitialState(none);

    // The output goes low whatever the sound setting is.
    onEntry(none, [this] { gpioWriter->setLow(); });
    for (QState *closed : { contact1, contact2, both }) {
        // The sound setting is read on each entry, so a change to it while a contact is closed
        // takes effect at the next contact change.
        onEntry(closed, [this] {
            if (dataStore->GetSoundAlarm())
                gpioWriter->setHigh();
        });
    }

    // Going by the pairs below, each transition is built with the bool the contact signal must
    // carry. Example: closure1(true) then closure2(true) reaches contactBoth; closure1(false) then
    // moves to contact2, still a closed state, so the output is not driven low until
    // closure2(false) reaches contactNone.
    const auto closure = [this](QState *from, const char *signal, bool closedNow, QState *to) {
        auto *transition = new BoolTransition(protocolHandler, signal, closedNow, from);
        transition->setTargetState(to);
    };
    closure(none, SIGNAL(contact_closure1(bool)), true, contact1);
    closure(none, SIGNAL(contact_closure2(bool)), true, contact2);
    closure(contact1, SIGNAL(contact_closure1(bool)), false, none);
    closure(contact1, SIGNAL(contact_closure2(bool)), true, both);
    closure(contact2, SIGNAL(contact_closure1(bool)), true, both);
    closure(contact2, SIGNAL(contact_closure2(bool)), false, none);
    closure(both, SIGNAL(contact_closure1(bool)), false, contact2);
    closure(both, SIGNAL(contact_closure2(bool)), false, contact1);
}

void QMLStateMachine::buildUiRegion(QState *root, QObject *webRequests)
{
    auto *region = newState(root, "uiRegion");

    dataState = newState(region, "dataState");
    auto *dataIdle = newState(dataState, "dataIdle");
    auto *dataPage = newState(dataState, "dataPage");
    dataState->setInitialState(dataIdle);

    auto *alarmState = newState(region, "alarmState");
    auto *alarmWait = newState(alarmState, "alarmWait");
    auto *alarmSilence = newState(alarmState, "alarmSilence");
    alarmState->setInitialState(alarmWait);

    auto *menuState = newState(region, "menuState", QState::ParallelStates);
    const MenuStates menu = buildMenuState(menuState);

    auto *cellSelectState = newState(region, "cellSelectState");
    auto *cellInc = newState(cellSelectState, "cellInc");
    auto *cellDec = newState(cellSelectState, "cellDec");
    cellSelectState->setInitialState(cellInc);

    testState = newState(region, "testState");
    region->setInitialState(dataState);

    // Every return to the data screen clears the cell choice.
    onEntry(dataState, [this] {
        writeBackend("state", QVariant::fromValue(Backend::DATA));
        writeBackend("cellIndex", -1);
        // An alarm that came while another screen was up is shown now. One whose
        // screen was just left is ending: its region has yet to hear of it.
        const bool alarmEnding = std::exchange(alarmScreenLeft, false);
        // Example: an alarm comes while the menu is up; alarmOn's entry emits enterAlarmState, but
        // only the data screen listens, so nothing happens until the menu is left and this check
        // emits it again.
        if (!alarmEnding && alarmOn->active() && backend->property("alarm_Show").toBool())
            emit enterAlarmState();
    });
    // A page press re-enters dataPage from itself, so each press runs pressPage once.
    onEntry(dataPage, [this] { pressPage(); });
    onEntry(alarmState, [this] { writeBackend("state", QVariant::fromValue(Backend::ALARM)); });
    onExit(alarmState, [this] { alarmScreenLeft = true; });
    // The channel is the one handleAlarm stored from the latest TriggerAlarm.
    onEntry(alarmSilence, [this] { fastnetCompiler->SilenceAlarm(alarmChannel); });
    // The region's entry runs before its child's, so a first Up takes the index from -1 to 0 and a
    // first Down goes to the middle cell.
    onEntry(cellSelectState, [this] {
        writeBackend("state", QVariant::fromValue(Backend::SELECT));
        writeBackend("cellIndex", -1);
    });
    // Each press re-enters the state, moving the index once and giving the choice a fresh 5 s.
    onEntry(cellInc, [this] {
        incrementCellIndex();
        selectTimer->start();
    });
    onEntry(cellDec, [this] {
        decrementCellIndex();
        selectTimer->start();
    });
    onExit(cellSelectState, [this] { selectTimer->stop(); });
    // The refresh timer re-arms itself from its timeout only while this state is active, so
    // stopping it on exit ends the refresh loop.
    onEntry(testState, [this] {
        writeBackend("state", QVariant::fromValue(Backend::TEST));
        buttonReader->enableTestMode();
        testTimer->start();
    });
    onExit(testState, [this] {
        buttonReader->disableTestMode();
        testTimer->stop();
    });

    // The data screen.
    dataIdle->addTransition(buttonReader, &ButtonReader::pressedPage, dataPage);
    dataPage->addTransition(buttonReader, &ButtonReader::pressedPage, dataPage);
    // On the data screen Up steps forward and Down back; inside the selection the keys swap, with
    // Down stepping forward and Up back.
    dataState->addTransition(buttonReader, &ButtonReader::pressedUp, cellInc);
    dataState->addTransition(buttonReader, &ButtonReader::pressedDown, cellDec);
    // Entering the parallel menu state enters both its regions: the highlight idles and menuEnter
    // opens the menu.
    dataState->addTransition(buttonReader, &ButtonReader::pressedMenu, menuState);
    // Only the data screen answers enterAlarmState; other screens wait for dataState's entry to
    // ask again.
    dataState->addTransition(this, &QMLStateMachine::enterAlarmState, alarmState);
    const auto testPageSwitch
        = [](QState *from, const QObject *sender, const char *signal, bool show, QState *to) {
              auto *transition = new BoolTransition(sender, signal, show, from);
              transition->setTargetState(to);
          };
    // The web request handler is optional; the menu handler's toggle is always wired.
    if (webRequests)
        testPageSwitch(dataState, webRequests, SIGNAL(WRH_ToggleTest(bool)), true, testState);
    testPageSwitch(dataState, menuHandler, SIGNAL(toggleTestPage(bool)), true, testState);

    // The alarm screen: the page key dismisses it, the menu key silences the alarm on
    // the network first.
    alarmWait->addTransition(buttonReader, &ButtonReader::pressedPage, dataState);
    // From either alarm sub-state the menu key silences; alarmSilence's entry calls the network
    // and its eventless transition returns to the data screen straight away.
    alarmState->addTransition(buttonReader, &ButtonReader::pressedMenu, alarmSilence);
    alarmSilence->addTransition(dataState);
    // Either signal comes from alarmOff being entered, so an alarm ended elsewhere closes the
    // screen.
    alarmState->addTransition(this, &QMLStateMachine::exitAlarmState, dataState);
    alarmState->addTransition(alarmOff, &QState::entered, dataState);
    // Example: a page press leaves alarmState for dataState; the exit sets alarmScreenLeft and
    // moves the alarm region to alarmOff, whose exitAlarmState then finds no alarm screen to
    // leave, and dataState's entry does not show the alarm again.
    alarmOn->addTransition(alarmState, &QState::exited, alarmOff);

    // Choosing a cell.
    cellSelectState->addTransition(mobOn, &QState::entered, dataState);
    cellSelectState->addTransition(selectTimer, &SingleShotTimer::timeout, dataState);
    // Entering menuCellEdit enters its ancestors too, so menuMain shows the menu and the highlight
    // starts idle.
    cellSelectState->addTransition(buttonReader, &ButtonReader::pressedMenu, menu.cellEdit);
    cellSelectState->addTransition(buttonReader, &ButtonReader::pressedPage, dataState);
    cellInc->addTransition(buttonReader, &ButtonReader::pressedDown, cellInc);
    cellInc->addTransition(buttonReader, &ButtonReader::pressedUp, cellDec);
    cellDec->addTransition(buttonReader, &ButtonReader::pressedDown, cellInc);
    cellDec->addTransition(buttonReader, &ButtonReader::pressedUp, cellDec);

    // Leaving the menu.
    menuState->addTransition(mobOn, &QState::entered, dataState);
    menuState->addTransition(menuTimer, &SingleShotTimer::timeout, dataState);
    menuState->addTransition(buttonReader, &ButtonReader::exitMenu, dataState);
    // lists and pages are menuMain and menuEdit; the handler's exitMenu leaves the menu from
    // either.
    menu.lists->addTransition(menuHandler, &MenuHandler::exitMenu, dataState);
    menu.pages->addTransition(menuHandler, &MenuHandler::exitMenu, dataState);

    // The test page.
    if (webRequests)
        testPageSwitch(testState, webRequests, SIGNAL(WRH_ToggleTest(bool)), false, dataState);
    testPageSwitch(testState, menuHandler, SIGNAL(toggleTestPage(bool)), false, dataState);
    testState->addTransition(buttonReader, &ButtonReader::exitMenu, dataState);
}

// The menu is two parallel regions: one moves the highlight, the other tracks which list or page
// is shown and which row is open; the three states it returns are the ones the UI region wires
// transitions to or from.
QMLStateMachine::MenuStates QMLStateMachine::buildMenuState(QState *menuState)
{
    auto *nav = newState(menuState, "menuNav");
    auto *navIdle = newState(nav, "navIdle");
    auto *navDown = newState(nav, "navDown");
    auto *navUp = newState(nav, "navUp");
    nav->setInitialState(navIdle);

    auto *mode = newState(menuState, "menuMode");
    auto *menuMain = newState(mode, "menuMain");
    auto *menuEnter = newState(menuMain, "menuEnter");
    auto *menuCellEdit = newState(menuMain, "menuCellEdit");
    auto *menuBack = newState(menuMain, "menuBack");
    auto *menuSub = newState(menuMain, "menuSub");
    menuMain->setInitialState(menuEnter);

    auto *menuEdit = newState(mode, "menuEdit");
    auto *editColour = newState(menuEdit, "editColour");
    auto *editMain = newState(menuEdit, "editMain");
    auto *editPreview = newState(menuEdit, "editPreview");
    auto *editSubSelect = newState(menuEdit, "editSubSelect");
    auto *editEventLogs = newState(menuEdit, "editEventLogs");
    auto *editOption = newState(menuEdit, "editOption");
    auto *editDropdown = newState(menuEdit, "editDropdown");
    auto *editDropSave = newState(menuEdit, "editDropSave");
    auto *editClose = newState(menuEdit, "editClose");
    auto *editNumeric = newState(menuEdit, "editNumeric");
    auto *editDigit = newState(menuEdit, "editDigit");
    auto *editNumSave = newState(menuEdit, "editNumSave");
    menuEdit->setInitialState(editMain);
    mode->setInitialState(menuMain);

    // Only these six states write the screen state; their sub-states leave it as their parent
    // wrote it on entry.
    const auto shows = [this](QState *state, Backend::State shown) {
        onEntry(state, [this, shown] { writeBackend("state", QVariant::fromValue(shown)); });
    };
    shows(menuMain, Backend::MENU);
    shows(editMain, Backend::MENU_EDIT);
    shows(editColour, Backend::MENU_COLOUR);
    shows(editPreview, Backend::MENU_CELL_PREVIEW);
    shows(editSubSelect, Backend::MENU_SUBSELECT);
    shows(editEventLogs, Backend::MENU_EVENTLOGS);

    onEntry(menuEnter, [this] { menuHandler->enterMenu(); });
    onEntry(menuCellEdit, [this] {
        // The shown page may have lost cells since the choice was made.
        if (backend->property("cellIndex").toInt() >= shownCellCount())
            writeBackend("cellIndex", -1);
        menuHandler->enterCellEditMenu();
    });
    onEntry(menuBack, [this] { menuHandler->backMenu(); });
    onEntry(menuSub, [this] { menuHandler->enterSubMenu(); });
    onEntry(navDown, [this] { menuHandler->incrementMenuIndex(); });
    onEntry(navUp, [this] { menuHandler->decrementMenuIndex(); });
    onEntry(editOption, [this] { menuHandler->openOption(); });
    onEntry(editDropSave, [this] { menuHandler->saveSetting(); });
    onEntry(editClose, [this] { menuHandler->closeDropDown(); });
    onEntry(editDigit, [this] { menuHandler->openDigit(); });
    onEntry(editNumSave, [this] { menuHandler->saveSetting(); });
    // The inactivity time-out means nothing once the menu is left; running on, it would
    // step back through a menu that is no longer shown. Nor do the menu's data rows.
    onExit(menuState, [this] {
        menuTimer->stop();
        menuHandler->menuLeft();
    });

    // Up and down move the highlight in every menu state.
    for (QState *from : { navIdle, navDown, navUp }) {
        from->addTransition(buttonReader, &ButtonReader::pressedDown, navDown);
        from->addTransition(buttonReader, &ButtonReader::pressedUp, navUp);
    }

    // Lists.
    const std::initializer_list<std::pair<void (MenuHandler::*)(), QState *>> pageOpened {
        { &MenuHandler::enterEditMenu, editMain },
        { &MenuHandler::enterColourMenu, editColour },
        { &MenuHandler::enterPreviewMenu, editPreview },
        { &MenuHandler::enterSubSelectMenu, editSubSelect },
        { &MenuHandler::enterEventLogs, editEventLogs },
    };
    for (const auto &[signal, page] : pageOpened)
        menuMain->addTransition(menuHandler, signal, page);
    menuMain->addTransition(menuHandler, &MenuHandler::backMenuSignal, menuBack);
    // A repeated menu key re-enters menuSub and goes one level deeper each time; the page key
    // steps back one level.
    for (QState *from : { menuEnter, menuCellEdit, menuBack, menuSub }) {
        from->addTransition(buttonReader, &ButtonReader::pressedMenu, menuSub);
        from->addTransition(buttonReader, &ButtonReader::pressedPage, menuBack);
    }

    // Pages and their rows.
    menuEdit->addTransition(menuHandler, &MenuHandler::backMenuSignal, menuBack);
    for (QState *from : { editMain, editPreview, editColour, editSubSelect, editEventLogs }) {
        from->addTransition(buttonReader, &ButtonReader::pressedMenu, editOption);
        from->addTransition(buttonReader, &ButtonReader::pressedPage, menuBack);
    }
    // editOption has no key transitions: after openOption it waits for the handler to say which
    // kind of row opened, or to cancel or open a page.
    editOption->addTransition(menuHandler, &MenuHandler::Dropdown, editDropdown);
    editOption->addTransition(menuHandler, &MenuHandler::Numeric, editNumeric);
    editOption->addTransition(menuHandler, &MenuHandler::cancelTransition, editClose);
    for (const auto &[signal, page] : pageOpened)
        editOption->addTransition(menuHandler, signal, page);
    editClose->addTransition(buttonReader, &ButtonReader::pressedMenu, editOption);
    editClose->addTransition(buttonReader, &ButtonReader::pressedPage, menuBack);
    editDropdown->addTransition(menuHandler, &MenuHandler::cancelTransition, editClose);
    editDropdown->addTransition(buttonReader, &ButtonReader::pressedMenu, editDropSave);
    editDropdown->addTransition(buttonReader, &ButtonReader::pressedPage, editClose);
    // After a dropdown is saved the row closes at once through this eventless transition.
    editDropSave->addTransition(editClose);
    editNumeric->addTransition(buttonReader, &ButtonReader::pressedMenu, editDigit);
    editNumeric->addTransition(buttonReader, &ButtonReader::pressedPage, editClose);
    // Example for a number: Numeric leads to editNumeric; the menu key opens a digit, either key
    // then saves and returns to editNumeric, and the page key there closes the row.
    editDigit->addTransition(buttonReader, &ButtonReader::pressedMenu, editNumSave);
    editDigit->addTransition(buttonReader, &ButtonReader::pressedPage, editNumSave);
    editNumSave->addTransition(editNumeric);

    return { menuMain, menuEdit, menuCellEdit };
}

void QMLStateMachine::connectServices(MulticastSender *sender)
{
    connect(menuHandler, &MenuHandler::TriggerMOB, fastnetCompiler, &FastnetCompiler::TriggerMOB);
    connect(menuHandler, &MenuHandler::SilenceMOB, fastnetCompiler, &FastnetCompiler::SilenceMOB);
    connect(menuHandler, &MenuHandler::ClearMOB, fastnetCompiler, &FastnetCompiler::ClearMOB);
    // Before the machine's own reaction: the alarm's title and channel are in place
    // when the alarm screen comes up.
    connect(protocolHandler, &ProtocolHandler::TriggerAlarm, this, &QMLStateMachine::handleAlarm);
    // The man-overboard page that a page press hid comes back when its 5 s run out.
    connect(mobTimer, &SingleShotTimer::timeout, mobTimer, [this] { writeBackend("MOB", true); });
    connect(menuHandler, &MenuHandler::startMenuTimeout, menuHandler,
            [this] { menuTimer->start(); });
    connect(menuHandler, &MenuHandler::stopMenuTimeout, menuTimer, &SingleShotTimer::stop);
    // A time-out also leaves the menu through the machine's transition, and the exit then stops
    // the timer and tells the handler the menu is gone.
    connect(menuTimer, &SingleShotTimer::timeout, menuHandler, &MenuHandler::backMenu);
    connect(dataStore, &DataStore::DataUpdate, this, &QMLStateMachine::contextCombinatorial);
    connect(testTimer, &SingleShotTimer::timeout, backend, [this] {
        emit backend->RequestTestPageText();
        // The timer is single-shot, so the refresh stops by itself once the test page is left.
        if (testState->active())
            testTimer->start();
    });
    connect(buttonReader, &ButtonReader::pressedButton, backend, &Backend::buttonPress);
    connect(buttonReader, &ButtonReader::lockKeyboard, backend,
            [this](bool lock) { writeBackend("keylock", lock); });
    connect(buttonReader, &ButtonReader::pressedLighting, dataStore,
            &DataStore::SetNextLightingLevel);
    connect(dataStore, &DataStore::LightingUpdateForNetwork, fastnetCompiler,
            &FastnetCompiler::sendLighting);
    connect(protocolHandler, &ProtocolHandler::TimerValue, menuHandler, &MenuHandler::RecieveTimer);
    connect(menuHandler, &MenuHandler::getTimer, fastnetCompiler, &FastnetCompiler::requestTimer);
    connect(menuHandler, &MenuHandler::setTimer, fastnetCompiler, &FastnetCompiler::SendTimerValue);
    connect(menuHandler, &MenuHandler::startTimer, fastnetCompiler, &FastnetCompiler::StartTimer);
    connect(menuHandler, &MenuHandler::stopTimer, fastnetCompiler, &FastnetCompiler::StopTimer);
    connect(menuHandler, &MenuHandler::syncTimer, fastnetCompiler, &FastnetCompiler::SyncTimer);
    connect(menuHandler, &MenuHandler::freezeTimer, fastnetCompiler, &FastnetCompiler::FreezeTimer);
    connect(menuHandler, &MenuHandler::RemoteDisplayStart, fastnetCompiler,
            &FastnetCompiler::RemoteDisplayStart);
    connect(menuHandler, &MenuHandler::RemoteDisplaySet, fastnetCompiler,
            &FastnetCompiler::RemoteDisplaySet);
    connect(menuHandler, &MenuHandler::RemoteDisplayEnd, fastnetCompiler,
            &FastnetCompiler::RemoteDisplayEnd);
    connect(menuHandler, &MenuHandler::RemoteDisplaySerialRequest, sender,
            &MulticastSender::SendSerialRequest);
    // After main's connection to the views: they hear of the screensaver first.
    connect(dataStore, &DataStore::splashToggled, sender, &MulticastSender::SendSplashMessage);
    connect(protocolHandler, &ProtocolHandler::RemoteDisplay, menuHandler,
            &MenuHandler::RemoteDisplay);
    connect(protocolHandler, &ProtocolHandler::RemoteDisplaySerial, menuHandler,
            &MenuHandler::RemoteDisplaySerial);
    // Last of the store's value receivers: history, then page switching, then the views.
    connect(dataStore, &DataStore::DataUpdate, backend, &Backend::sendData);
}

void QMLStateMachine::handleAlarm(int channel)
{
    // The title is sent before the channel is stored; the channel is kept for SilenceAlarm when
    // the alarm is silenced from the screen.
    emit backend->alarmModelEmitted(dataStore->GetChannelTitle(channel, false), channel);
    alarmChannel = static_cast<unsigned char>(channel);
}

void QMLStateMachine::pressPage()
{
    // Three cases, one per press: a screensaver is only woken, a shown man-overboard page is
    // hidden for 5 s behind page 0, and otherwise the next page is shown.
    if (dataStore->IsScreensaverActive()) {
        // The press only wakes the display.
        dataStore->toggleSplash(false);
    } else if (backend->property("MOB").toBool() && dataStore->GetShowMOB()) {
        // The man-overboard page gives way to the first page for a while.
        writeBackend("MOB", false);
        dataStore->SetActivePage(0);
        mobTimer->start();
    } else {
        // While man overboard is on, stepping through the pages keeps restarting its return timer;
        // when they wrap to page 0 it is shown at once.
        dataStore->SetNextActivePage();
        if (mobOn->active() && dataStore->GetShowMOB()) {
            if (dataStore->GetActivePage(false) != 0)
                mobTimer->start();
            else
                writeBackend("MOB", true); // the pages wrapped round
        }
    }
    // The hold restarts on every press, whichever case ran.
    pageHoldTimer->start();
}

int QMLStateMachine::shownCellCount()
{
    // The count is for the page the views show, found with the backend's MOB flag.
    return dataStore->GetCellCount(dataStore->GetActivePage(backend->property("MOB").toBool()));
}

// Steps forward and wraps; example with 4 cells: -1 gives 0, 2 gives 3, 3 gives 0, and an index
// left at 7 by a page with more cells also gives 0.
void QMLStateMachine::incrementCellIndex()
{
    const int count = shownCellCount();
    if (count <= 0) {
        writeBackend("cellIndex", -1); // no cell to choose
        return;
    }
    const int index = backend->property("cellIndex").toInt();
    writeBackend("cellIndex", index + 1 < count ? index + 1 : 0);
}

// Steps back; example with 6 cells: -1 gives 3, 0 wraps to 5, 3 gives 2, and an index left at 9 by
// a page with more cells gives 5.
void QMLStateMachine::decrementCellIndex()
{
    const int count = static_cast<unsigned char>(shownCellCount());
    if (count == 0) {
        writeBackend("cellIndex", -1); // no cell to choose
        return;
    }
    const int index = backend->property("cellIndex").toInt();
    if (index < 0)
        writeBackend("cellIndex", count / 2);
    else if (index == 0)
        writeBackend("cellIndex", count - 1);
    else
        writeBackend("cellIndex", std::min(index, count) - 1);
}
