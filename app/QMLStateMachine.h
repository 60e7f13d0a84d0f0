#pragma once

#include "app/Backend.h"

#include <QObject>
#include <QStateMachine>

#include <functional>

class ButtonReader;
class DataStore;
class FastnetCompiler;
class GPIOWriter;
class MenuHandler;
class MulticastSender;
class ProtocolHandler;
class QAbstractState;
class QState;
class SingleShotTimer;
class Statistics;

// Turns keypad presses, alarms, man-overboard events, sensor warnings, contact closures,
// menu answers and channel values into the state of the screen. One state chart of six
// parallel regions (alarm, warning, man overboard, contact closures, user interface and
// automatic page switching) publishes its state through Backend properties, walks the
// menu through MenuHandler's slots and switches the alarm output.
//
// The constructor also makes the connections between the menu, the keypad reader, the
// store, the Fastnet command sender and the multicast sender that main does not make.
class QMLStateMachine : public QObject
{
    Q_OBJECT

public:
    // webRequests is the web interface's request handler, or nullptr without one: only
    // its "WRH_ToggleTest(bool)" signal is used, for the two test-page transitions.
    QMLStateMachine(Backend *backend, DataStore *store, ButtonReader *buttons,
                    FastnetCompiler *fastnet, MulticastSender *sender, ProtocolHandler *protocol,
                    Statistics *statistics, QObject *webRequests, GPIOWriter *alarmOutput,
                    MenuHandler *menu, QObject *parent);
    ~QMLStateMachine() override;

    // Starts the machine; it enters its initial states once the event loop runs.
    void start();
    [[nodiscard]] bool isRunning() const { return machine.isRunning(); }

public slots:
    // Sorts every value of the switching channel into a band, or the pre-start window
    // of the race timer, and emits the matching signal.
    void contextCombinatorial(Backend::CellData d);

signals:
    void enterAlarmState();
    void exitAlarmState();
    void contextCombinatorial_0();
    void contextCombinatorial_0to1();
    void contextCombinatorial_1to0();
    void contextCombinatorial_1();
    void contextCombinatorial_1to2();
    void contextCombinatorial_2to1();
    void contextCombinatorial_2();
    void contextCombinatorial_P();

private slots:
    void incrementCellIndex();
    void decrementCellIndex();

private:
    void buildAlarmRegion(QState *root);
    void buildWarningRegion(QState *root);
    void buildMobRegion(QState *root);
    void buildContactRegion(QState *root);
    void buildUiRegion(QState *root, QObject *webRequests);
    // The menu's states that the rest of the screen's region leads to or leaves from.
    struct MenuStates
    {
        QState *lists; // a list shown
        QState *pages; // a page shown
        QState *cellEdit; // the cell-edit menu, entered from a chosen cell
    };
    MenuStates buildMenuState(QState *menuState);
    void buildContextRegion(QState *root);
    void connectServices(MulticastSender *sender);

    // Runs action every time state is entered, after the entries of its ancestors.
    void onEntry(QAbstractState *state, std::function<void()> action);
    void onExit(QAbstractState *state, std::function<void()> action);
    void writeBackend(const char *property, const QVariant &value);
    void handleAlarm(int channel);
    void pressPage();
    // The cells of the page on screen: the man-overboard page's while it is shown.
    [[nodiscard]] int shownCellCount();
    // A context page state: entered, it shows its page while the data screen is up.
    [[nodiscard]] QState *contextPage(QState *region, const char *name, unsigned char page);
    // A context transit state: entered, it waits the transition time read then.
    [[nodiscard]] QState *contextTransit(QState *region, const char *name,
                                         qint64 (DataStore::*transitionMs)() const);

    Backend *backend;
    DataStore *dataStore;
    ButtonReader *buttonReader;
    MenuHandler *menuHandler;
    FastnetCompiler *fastnetCompiler;
    ProtocolHandler *protocolHandler;
    Statistics *statistics;
    GPIOWriter *gpioWriter;

    QStateMachine machine;
    SingleShotTimer *pageHoldTimer;
    SingleShotTimer *selectTimer;
    SingleShotTimer *menuTimer;
    SingleShotTimer *mobTimer;
    SingleShotTimer *contextTimer;
    SingleShotTimer *warningTimer;
    SingleShotTimer *testTimer;
    unsigned char alarmChannel = 0;
    // The alarm screen was left, which ends the alarm once the alarm region follows.
    bool alarmScreenLeft = false;

    // States other states' actions look at.
    QState *alarmOff = nullptr;
    QState *alarmOn = nullptr;
    QState *mobOn = nullptr;
    QState *dataState = nullptr;
    QState *testState = nullptr;
};
