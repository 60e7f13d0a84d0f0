// The screen's state machine driven by scripts of key presses, menu answers, network
// events and time, read back from the back end's properties and from what it made the
// menu, the Fastnet sender, the keypad and the alarm output do.

#include "app/QMLStateMachine.h"
#include "data/DataStore.h"
#include "tests/support/LogCapture.h"
#include "tests/support/StateMachineRig.h"

#include <QSignalSpy>
#include <QTest>

class TestStateMachine : public QObject
{
    Q_OBJECT

private:
    // Built by startRig and destroyed in cleanup, so each test function and each data row gets a
    // fresh machine, store and set of recorders.
    std::unique_ptr<StateMachineRig> m_rig;

    // By default there are three pages of 6, 3 and 0 cells and a web interface; the key, alarm and
    // cell rows count on the first page having 6 cells.
    StateMachineRig &startRig(const QJsonObject &config = StateMachineRig::pagesOf({ 6, 3, 0 }),
                              bool withWeb = true)
    {
        m_rig = std::make_unique<StateMachineRig>(config, withWeb);
        // QVERIFY returns from the function it is in, which cannot compile in a function that
        // returns a reference, so it runs inside a lambda; a failed start is recorded and the
        // caller still gets the rig.
        [&] { QVERIFY(m_rig->start()); }();
        return *m_rig;
    }

private slots:
    // Drops the rig after every test function and data row, so no state or timeline leaks into the
    // next row.
    void cleanup() { m_rig.reset(); }

    void startsOnTheDataScreen()
    {
        // Built by hand instead of through startRig, so the store and back end can be given values
        // before the machine starts.
        m_rig = std::make_unique<StateMachineRig>(StateMachineRig::pagesOf({ 6 }));
        QVERIFY(!m_rig->flag("keylock"));
        m_rig->store->SetKeypadLock(true);
        m_rig->rebuildMachine();
        // Before the machine runs, only the key lock is published.
        QVERIFY(m_rig->flag("keylock"));
        // Stale values that starting the machine must clear: state MENU, the MOB, alarm and
        // warning flags, and cell 4.
        m_rig->backend->setProperty("state", QVariant::fromValue(Backend::MENU));
        m_rig->backend->setProperty("MOB", true);
        m_rig->backend->setProperty("alarm", true);
        m_rig->backend->setProperty("warning", true);
        m_rig->backend->setProperty("cellIndex", 4);

        m_rig->machine->start();
        // QTRY_VERIFY spins the event loop until the machine reports it is running, up to QTest's
        // default time limit.
        QTRY_VERIFY(m_rig->machine->isRunning());

        QCOMPARE(m_rig->state(), Backend::DATA);
        QCOMPARE(m_rig->cellIndex(), -1);
        QVERIFY(!m_rig->flag("MOB"));
        QVERIFY(!m_rig->flag("alarm"));
        QVERIFY(!m_rig->flag("warning"));
        // Starting drives the alarm output low once, even though no contact was ever closed.
        QCOMPARE(m_rig->timeline, Timeline { "alarm output low" });
    }

    // What each key does on each screen. prelude brings the screen up; the timeline
    // and the result are those of script alone.
    void keys_data()
    {
        // prelude and script are space-separated steps for rig.run. Single letters are keys, as
        // the row names show: U up, D down, M menu, P page, L lighting and X the held lighting
        // key. +N lets N ms pass, and menu.name emits that signal of the recording menu; state is
        // compared by name and cell is -1 when no cell is chosen.
        QTest::addColumn<QString>("prelude");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("cell");
        QTest::addColumn<Timeline>("timeline");

        // The data screen, on a page of 6 cells.
        QTest::newRow("data: up selects the first cell") << ""
                                                         << "U"
                                                         << "SELECT" << 0 << Timeline {};
        // Down picks the middle cell by halving the count: 6 / 2 = 3 here, and the cell-choice
        // rows show 9 giving 4 and 1 giving 0.
        QTest::newRow("data: down selects the middle cell") << ""
                                                            << "D"
                                                            << "SELECT" << 3 << Timeline {};
        QTest::newRow("data: menu opens the main menu") << ""
                                                        << "M"
                                                        << "MENU" << -1 << Timeline { "enterMenu" };
        // The data screen stays and no cell is chosen; only the Fastnet sender sees the new level,
        // 4.
        QTest::newRow("data: lighting steps the level and is sent on")
            << ""
            << "L"
            << "DATA" << -1 << Timeline { "fastnet sendLighting 4" };

        // A cell chosen.
        QTest::newRow("select: down moves on") << "D"
                                               << "D"
                                               << "SELECT" << 4 << Timeline {};
        // With prelude D the chosen cell is 3, so down in the row above gives 4 and up here gives
        // 2.
        QTest::newRow("select: up moves back") << "D"
                                               << "U"
                                               << "SELECT" << 2 << Timeline {};
        // The first U picks cell 0 and the second wraps to 5; from 5, down wraps back to 0.
        QTest::newRow("select: down wraps to the first cell") << "U U"
                                                              << "D"
                                                              << "SELECT" << 0 << Timeline {};
        QTest::newRow("select: up wraps to the last cell") << "U"
                                                           << "U"
                                                           << "SELECT" << 5 << Timeline {};
        // Page only drops the cell choice here; the page walk belongs to the data screen.
        QTest::newRow("select: page goes back to the page") << "D"
                                                            << "P"
                                                            << "DATA" << -1 << Timeline {};
        // D D chooses cell 4; the menu key hands that index to enterCellEditMenu and keeps it as
        // cellIndex while the menu is open.
        QTest::newRow("select: menu edits the chosen cell")
            << "D D"
            << "M"
            << "MENU" << 4 << Timeline { "enterCellEditMenu 4" };
        QTest::newRow("select: lighting steps the level, the choice stays")
            << "D"
            << "L"
            << "SELECT" << 3 << Timeline { "fastnet sendLighting 4" };
        // 4999 ms plus 1 ms makes 5000 ms since the last key, which is when the choice lapses back
        // to the data screen.
        QTest::newRow("select: 5 s without a key") << "D +4999"
                                                   << "+1"
                                                   << "DATA" << -1 << Timeline {};
        // The second D, 4000 ms in, restarts the count, so 4999 ms after it the choice is still
        // there.
        QTest::newRow("select: each key restarts the 5 s") << "D +4000 D"
                                                           << "+4999"
                                                           << "SELECT" << 4 << Timeline {};

        // A menu list.
        QTest::newRow("list: page goes one level up") << "M"
                                                      << "P"
                                                      << "MENU" << -1 << Timeline { "backMenu" };
        // Lists and pages pass up and down to the menu as index steps; the machine does not move
        // the index itself.
        QTest::newRow("list: up") << "M"
                                  << "U"
                                  << "MENU" << -1 << Timeline { "decrementMenuIndex" };
        QTest::newRow("list: down") << "M"
                                    << "D"
                                    << "MENU" << -1 << Timeline { "incrementMenuIndex" };
        QTest::newRow("list: menu opens the row") << "M"
                                                  << "M"
                                                  << "MENU" << -1 << Timeline { "enterSubMenu" };
        QTest::newRow("list: lighting steps the level, the menu stays")
            << "M"
            << "L"
            << "MENU" << -1 << Timeline { "fastnet sendLighting 4" };
        // The page key at the top list only calls backMenu, as the row above shows; the screen
        // returns to DATA only when the menu emits exitMenu.
        QTest::newRow("list: leaving from the top") << "M P"
                                                    << "menu.exitMenu"
                                                    << "DATA" << -1 << Timeline {};
        // A row's backMenuSignal has the same effect as the page key: one backMenu call.
        QTest::newRow("list: a row asks to go back") << "M"
                                                     << "menu.backMenuSignal"
                                                     << "MENU" << -1 << Timeline { "backMenu" };

        // A menu page of each kind.
        QTest::newRow("page: settings") << "M M"
                                        << "menu.enterEditMenu"
                                        << "MENU_EDIT" << -1 << Timeline {};
        // Each enter signal from the menu switches to its own substate and records nothing in the
        // timeline.
        QTest::newRow("page: colour") << "M M"
                                      << "menu.enterColourMenu"
                                      << "MENU_COLOUR" << -1 << Timeline {};
        QTest::newRow("page: layout preview") << "M M"
                                              << "menu.enterPreviewMenu"
                                              << "MENU_CELL_PREVIEW" << -1 << Timeline {};
        QTest::newRow("page: selection list") << "M M"
                                              << "menu.enterSubSelectMenu"
                                              << "MENU_SUBSELECT" << -1 << Timeline {};
        QTest::newRow("page: event log") << "M M"
                                         << "menu.enterEventLogs"
                                         << "MENU_EVENTLOGS" << -1 << Timeline {};
        QTest::newRow("page: page goes one level up") << "M M menu.enterColourMenu"
                                                      << "P"
                                                      << "MENU" << -1 << Timeline { "backMenu" };
        QTest::newRow("page: up") << "M M menu.enterEditMenu"
                                  << "U"
                                  << "MENU_EDIT" << -1 << Timeline { "decrementMenuIndex" };
        QTest::newRow("page: down") << "M M menu.enterEditMenu"
                                    << "D"
                                    << "MENU_EDIT" << -1 << Timeline { "incrementMenuIndex" };
        QTest::newRow("page: menu opens the row") << "M M menu.enterEditMenu"
                                                  << "M"
                                                  << "MENU_EDIT" << -1 << Timeline { "openOption" };
        // The prelude's M calls openOption on the settings page; the menu then switches to the
        // colour page, whose M gives the one openOption in this timeline.
        QTest::newRow("page: a row leads to another page")
            << "M M menu.enterEditMenu M"
            << "menu.enterColourMenu M"
            << "MENU_COLOUR" << -1 << Timeline { "openOption" };
        // The page key calls backMenu, and the substate follows the menu's enterEditMenu answer,
        // not the key.
        QTest::newRow("page: back to the page below")
            << "M M menu.enterEditMenu M menu.enterColourMenu"
            << "P menu.enterEditMenu"
            << "MENU_EDIT" << -1 << Timeline { "backMenu" };
        // cancelTransition closes the row that was opening (closeDropDown), which puts the page
        // back in place for the next M to call openOption again.
        QTest::newRow("page: a row with nothing to edit closes")
            << "M M menu.enterEditMenu M"
            << "menu.cancelTransition M"
            << "MENU_EDIT" << -1 << Timeline { "closeDropDown", "openOption" };
        QTest::newRow("page: a row leaves the menu") << "M M menu.enterEditMenu M"
                                                     << "menu.exitMenu"
                                                     << "DATA" << -1 << Timeline {};
        QTest::newRow("page: a row asks to go back") << "M M menu.enterEditMenu M"
                                                     << "menu.backMenuSignal"
                                                     << "MENU" << -1 << Timeline { "backMenu" };

        // A choice open.
        const QString choice = "M M menu.enterEditMenu M menu.Dropdown";
        // The Dropdown signal, sent after the row's M, opens a choice; its page key closes it with
        // nothing saved.
        QTest::newRow("choice: page closes without saving")
            << choice << "P"
            << "MENU_EDIT" << -1 << Timeline { "closeDropDown" };
        QTest::newRow("choice: up") << choice << "U"
                                    << "MENU_EDIT" << -1 << Timeline { "decrementMenuIndex" };
        QTest::newRow("choice: down") << choice << "D"
                                      << "MENU_EDIT" << -1 << Timeline { "incrementMenuIndex" };
        // The menu key saves first, then closes, in that order.
        QTest::newRow("choice: menu saves and closes")
            << choice << "M"
            << "MENU_EDIT" << -1 << Timeline { "saveSetting", "closeDropDown" };
        QTest::newRow("choice: closed, menu opens a row again")
            << choice << "M M"
            << "MENU_EDIT" << -1 << Timeline { "saveSetting", "closeDropDown", "openOption" };
        // The first P closes the choice and the second goes one level up as on a plain page, back
        // to MENU.
        QTest::newRow("choice: closed, page goes up")
            << choice << "P P"
            << "MENU" << -1 << Timeline { "closeDropDown", "backMenu" };

        // A number open, then one of its digits.
        const QString number = "M M menu.enterColourMenu M menu.Numeric";
        // The Numeric signal opens a number, whose up and down keys move between digits instead of
        // changing a value.
        QTest::newRow("number: page closes") << number << "P"
                                             << "MENU_COLOUR" << -1 << Timeline { "closeDropDown" };
        QTest::newRow("number: up and down move between digits")
            << number << "U D"
            << "MENU_COLOUR" << -1 << Timeline { "decrementMenuIndex", "incrementMenuIndex" };
        QTest::newRow("number: menu opens the digit")
            << number << "M"
            << "MENU_COLOUR" << -1 << Timeline { "openDigit" };
        QTest::newRow("digit: up and down change it")
            << number + " M"
            << "U D"
            << "MENU_COLOUR" << -1 << Timeline { "decrementMenuIndex", "incrementMenuIndex" };
        // Menu inside a digit saves and goes back to the number, so the second M opens a digit
        // again instead of saving twice.
        QTest::newRow("digit: menu saves, the number stays open")
            << number + " M"
            << "M M"
            << "MENU_COLOUR" << -1 << Timeline { "saveSetting", "openDigit" };
        // Page inside a digit also saves and goes back to the number; the second P then closes the
        // number itself.
        QTest::newRow("digit: page saves too, the number stays open")
            << number + " M"
            << "P P"
            << "MENU_COLOUR" << -1 << Timeline { "saveSetting", "closeDropDown" };

        // The alarm screen of channel 300 (0x12c: 44 on the network's one byte).
        QTest::newRow("alarm: page dismisses it without a word to the network")
            << "alarm:300"
            << "P"
            << "DATA" << -1 << Timeline {};
        // Page leaves the alarm screen silently, while menu also silences it on the network with
        // the channel cut to one byte.
        QTest::newRow("alarm: menu silences it on the network")
            << "alarm:300"
            << "M"
            << "DATA" << -1 << Timeline { "fastnet SilenceAlarm 44" };
        QTest::newRow("alarm: up and down do nothing") << "alarm:300"
                                                       << "U D"
                                                       << "ALARM" << -1 << Timeline {};
        QTest::newRow("alarm: lighting steps the level, the alarm stays")
            << "alarm:300"
            << "L"
            << "ALARM" << -1 << Timeline { "fastnet sendLighting 4" };
        // A silence that arrives from the network leaves the alarm screen just as the page key
        // does.
        QTest::newRow("alarm: silenced on the network") << "alarm:300"
                                                        << "silent"
                                                        << "DATA" << -1 << Timeline {};

        // The keypad test page: keys only light the keypad (the keypad reader's job).
        QTest::newRow("test: keys do nothing here") << "web+"
                                                    << "P U D M"
                                                    << "TEST" << -1 << Timeline {};
        // The test page ignores page, up, down and menu; only the held lighting key leaves it,
        // turning the keypad's test mode off.
        QTest::newRow("test: the held lighting key leaves it")
            << "web+"
            << "X"
            << "DATA" << -1 << Timeline { "keypad test mode off" };
        // From a menu page the held key also goes to DATA, but records nothing, because the keypad
        // test mode was never on.
        QTest::newRow("test: the held lighting key leaves a menu too")
            << "M M menu.enterEditMenu"
            << "X"
            << "DATA" << -1 << Timeline {};
    }
    void keys()
    {
        QFETCH(QString, prelude);
        QFETCH(QString, script);
        QFETCH(QString, state);
        QFETCH(int, cell);
        QFETCH(Timeline, timeline);
        StateMachineRig &rig = startRig();

        // The prelude's timeline is cleared so the expected timeline covers only the script, while
        // state and cell reflect both.
        rig.run(prelude);
        rig.timeline.clear();
        rig.run(script);

        QCOMPARE(rig.stateName(), state);
        QCOMPARE(rig.cellIndex(), cell);
        QCOMPARE(rig.timeline, timeline);
    }

    // The page key on the data screen walks the pages and wraps round.
    void pageKeyWalksThePages()
    {
        StateMachineRig &rig = startRig();
        QList<int> pages;
        // With three pages the walk from page 0 goes 1, 2, then wraps to 0 and on to 1.
        for (int press = 0; press < 4; ++press) {
            rig.run("P");
            pages << rig.activePage();
        }
        QCOMPARE(pages, QList<int>({ 1, 2, 0, 1 }));
        QCOMPARE(rig.state(), Backend::DATA);
    }

    // A press that reaches the machine while the screensaver is shown only hides it.
    void pageKeyWakesTheScreensaver()
    {
        StateMachineRig &rig = startRig();
        // The screensaver is shown through the store first, so the key below arrives while it is
        // up.
        rig.store->toggleSplash(true);
        QSignalSpy splash(rig.store.get(), &DataStore::splashToggled);

        // The page key is used up by hiding the screensaver: one splashToggled(false), and the
        // page stays 0 instead of stepping to 1.
        rig.run("P");

        QCOMPARE(splash.size(), 1);
        QCOMPARE(splash.first().first().toBool(), false);
        QCOMPARE(rig.activePage(), 0);
    }

    // A screensaver toggle made here goes to the other displays; one that came from the
    // network is only shown, or two toggles in flight would bounce for ever.
    void onlyOwnScreensaverTogglesAreSent()
    {
        StateMachineRig &rig = startRig();
        LogCapture log;
        // The rig has no socket, so each attempt to send a toggle leaves this warning; counting it
        // counts the sends.
        const QString sent = QStringLiteral(
            "MulticastSender: Unable to send service message (no socket).");
        QSignalSpy shown(rig.store.get(), &DataStore::splashToggled);

        // Two toggles from the network are both shown but neither is sent on.
        rig.store->toggleSplashFromNetwork(true);
        rig.store->toggleSplashFromNetwork(false);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(log.count(sent), 0);

        // A local toggle is shown and is also sent, exactly once.
        rig.store->toggleSplash(true);
        QCOMPARE(shown.size(), 3);
        QCOMPARE(log.count(sent), 1);
    }

    // Choosing a cell counts the cells of the page on screen; there is never a chosen
    // cell outside it.
    void cellChoice_data()
    {
        QTest::addColumn<QList<int>>("cellCounts");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QList<int>>("cells");

        // 6 cells: U picks 0, P drops the choice, D picks 3, D moves to 4, P drops it, U picks 0
        // and U wraps to 5.
        QTest::newRow("6 cells") << QList<int> { 6 } << "U P D D P U U"
                                 << QList<int> { 0, -1, 3, 4, -1, 0, 5 };
        // With one cell every move lands on 0, and P still clears the choice.
        QTest::newRow("1 cell") << QList<int> { 1 } << "U D U P D" << QList<int> { 0, 0, 0, -1, 0 };
        // 9 cells: D picks 9 / 2 = 4 (rounded down) and U moves to 3.
        QTest::newRow("9 cells") << QList<int> { 9 } << "D U" << QList<int> { 4, 3 };
        // With no cells, every key leaves cellIndex at -1, the page key included.
        QTest::newRow("no cells: nothing to choose")
            << QList<int> { 0 } << "U D U P D" << QList<int> { -1, -1, -1, -1, -1 };
    }
    void cellChoice()
    {
        QFETCH(QList<int>, cellCounts);
        QFETCH(QString, script);
        QFETCH(QList<int>, cells);
        StateMachineRig &rig = startRig(StateMachineRig::pagesOf(cellCounts));

        QList<int> chosen;
        // The chosen cell is read after each single key, so cells has one entry per key of the
        // script.
        for (const QString &key : script.split(QLatin1Char(' '))) {
            rig.run(key);
            chosen << rig.cellIndex();
        }
        QCOMPARE(chosen, cells);
    }

    void cellEditMenuGetsNoCellOnAPageWithout()
    {
        StateMachineRig &rig = startRig(StateMachineRig::pagesOf({ 0 }));
        // U on an empty page chooses nothing, so M still opens the menu but passes -1 to
        // enterCellEditMenu.
        rig.run("U M");
        QCOMPARE(rig.timeline, Timeline { "enterCellEditMenu -1" });
        QCOMPARE(rig.state(), Backend::MENU);
    }

    // The page on screen changes under the chosen cell (here from the network): the
    // menu is not handed a cell the page no longer has.
    void cellEditMenuAfterThePageLostTheCell()
    {
        StateMachineRig &rig = startRig(StateMachineRig::pagesOf({ 6, 3 }));
        // U picks 0, U wraps to 5 and U moves back to 4, on the 6-cell page 0.
        rig.run("U U U");
        QCOMPARE(rig.cellIndex(), 4);
        // Page 1 has only 3 cells (0 to 2), so cell 4 is out of range there.
        rig.store->SetActivePage(1);
        rig.run("M");
        QCOMPARE(rig.timeline, Timeline { "enterCellEditMenu -1" });
    }

    // The cell-edit menu edits the man-overboard page's cells while that page is shown.
    void cellChoiceOnTheManOverboardPage()
    {
        QJsonObject config = StateMachineRig::pagesOf({ 6 });
        config["showmob"] = true;
        StateMachineRig &rig = startRig(config);
        // Raising man overboard shows its page, so the D below counts that page's cells instead of
        // the 6 on page 0.
        rig.run("mob");
        rig.run("D");
        QCOMPARE(rig.cellIndex(), 0); // one cell on the man-overboard page
    }

    void alarm_data()
    {
        // show sets the back end's alarm_Show; alarm is the published alarm flag, which can be set
        // while the alarm screen is not shown.
        QTest::addColumn<bool>("show");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("alarm");

        QTest::newRow("shown on the data screen") << true << "alarm:7"
                                                  << "ALARM" << true;
        // With alarm_Show off the screen stays on DATA while the alarm flag is still raised.
        QTest::newRow("not shown when switched off") << false << "alarm:7"
                                                     << "DATA" << true;
        QTest::newRow("switched off: the data screen again") << false << "alarm:7 M menu.exitMenu"
                                                             << "DATA" << true;
        QTest::newRow("a menu stays open") << true << "M alarm:7"
                                           << "MENU" << true;
        // An alarm raised during a menu waits; leaving the menu shows it instead of the data
        // screen.
        QTest::newRow("leaving the menu shows it") << true << "M alarm:7 menu.exitMenu"
                                                   << "ALARM" << true;
        QTest::newRow("the cell choice stays") << true << "U alarm:7"
                                               << "SELECT" << true;
        // An alarm raised during a cell choice waits too; the page key, which ends the choice,
        // then shows it.
        QTest::newRow("after the cell choice") << true << "U alarm:7 P"
                                               << "ALARM" << true;
        // Silenced on the network while the menu was open, so leaving the menu goes to DATA with
        // the flag down.
        QTest::newRow("silenced elsewhere while in the menu")
            << true << "M alarm:7 silent menu.exitMenu"
            << "DATA" << false;
        QTest::newRow("a second alarm while shown") << true << "alarm:7 alarm:8"
                                                    << "ALARM" << true;
        QTest::newRow("dismissed, a new alarm shows again") << true << "alarm:7 P alarm:8"
                                                            << "ALARM" << true;
        // One page key dismisses the alarm screen and lowers the flag; a later alarm raises both
        // again.
        QTest::newRow("dismissed: no alarm left") << true << "alarm:7 P"
                                                  << "DATA" << false;
    }
    void alarm()
    {
        QFETCH(bool, show);
        QFETCH(QString, script);
        QFETCH(QString, state);
        QFETCH(bool, alarm);
        StateMachineRig &rig = startRig();
        // Set after startRig and before the script, so every row's alarm sees it.
        rig.backend->setProperty("alarm_Show", show);

        rig.run(script);

        QCOMPARE(rig.stateName(), state);
        QCOMPARE(rig.flag("alarm"), alarm);
    }

    // The alarm screen shows the channel's title; the menu key silences the last alarm.
    void alarmTitleAndSilencedChannel()
    {
        StateMachineRig &rig = startRig();
        rig.store->SetChannelTitle(7, QStringLiteral("Depth"));
        // alarmModelEmitted carries the title and channel of each alarm; its count when ALARM is
        // entered shows whether the model came first.
        QSignalSpy model(rig.backend.get(), &Backend::alarmModelEmitted);
        QList<Backend::State> screens;
        // Stays -1 if ALARM is never entered.
        qsizetype modelsWhenShown = -1;
        connect(rig.backend.get(), &Backend::stateChange, this, [&] {
            screens << rig.state();
            if (rig.state() == Backend::ALARM)
                modelsWhenShown = model.size();
        });

        // Two alarms, 7 then 9, then the menu key on the alarm screen.
        rig.run("alarm:7 alarm:9 M");

        // One model per alarm, the first holding the title set for channel 7 and that channel
        // number.
        QCOMPARE(model.size(), 2);
        QCOMPARE(model.first(), QVariantList({ QStringLiteral("Depth"), 7 }));
        QCOMPARE(modelsWhenShown, 1); // the title was there when the screen came up
        // The menu key silences the most recent alarm, 9, not the first one.
        QCOMPARE(rig.timeline, Timeline { "fastnet SilenceAlarm 9" });
        // Dismissed once and for all: no flash of the alarm screen on the way out.
        QCOMPARE(screens, QList<Backend::State>({ Backend::ALARM, Backend::DATA }));
    }

    void manOverboard_data()
    {
        QTest::addColumn<bool>("showMob");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("mob");
        QTest::addColumn<int>("page");

        // showMob sets the store's ShowMOB; page is the active page after the script, and mob is
        // the published MOB flag.
        QTest::newRow("raised on the network") << true << "mob"
                                               << "DATA" << true << 0;
        QTest::newRow("raised from the menu") << true << "M menu.TriggerMOB"
                                              << "DATA" << true << 0;
        // ClearMOB lowers the flag but does not leave the menu, because it arrives without an
        // exitMenu.
        QTest::newRow("cleared from the menu") << true << "mob M menu.ClearMOB"
                                               << "MENU" << false << 0;
        QTest::newRow("cleared on the network") << true << "mob clear"
                                                << "DATA" << false << 0;
        // One clear is enough after two raises.
        QTest::newRow("raised twice") << true << "mob mob clear"
                                      << "DATA" << false << 0;
        QTest::newRow("leaves the cell choice") << true << "D mob"
                                                << "DATA" << true << 0;
        // A raise leaves a cell choice or an open menu choice for DATA, but the test page and the
        // alarm screen stay.
        QTest::newRow("leaves a menu page") << true << "M M menu.enterEditMenu M menu.Dropdown mob"
                                            << "DATA" << true << 0;
        QTest::newRow("keeps the test page") << true << "web+ mob"
                                             << "TEST" << true << 0;
        QTest::newRow("keeps the alarm screen") << true << "alarm:3 mob"
                                                << "ALARM" << true << 0;

        // Page key on the data screen while the man-overboard page is shown (pages 0-2).
        QTest::newRow("page: first page instead") << true << "P mob P"
                                                  << "DATA" << false << 0;
        // After P page 1 is active; P with the man-overboard page up turns the flag off and shows
        // page 0, and 5000 ms without a key brings the flag back.
        QTest::newRow("page: back after 5 s") << true << "P mob P +5000"
                                              << "DATA" << true << 0;
        QTest::newRow("page: not before") << true << "P mob P +4999"
                                          << "DATA" << false << 0;
        // The second P, at 4000 ms, moves on to page 1 and restarts the count, so 4000 ms later
        // the flag is still off.
        QTest::newRow("page: walking restarts the 5 s") << true << "mob P +4000 P +4000"
                                                        << "DATA" << false << 1;
        // P goes to page 0, then 1 and 2, and the fourth P wraps round to the man-overboard page
        // with the flag on again.
        QTest::newRow("page: the walk wraps back to it") << true << "mob P P P P"
                                                         << "DATA" << true << 0;
        // A clear during the wait means the 5000 ms bring nothing back.
        QTest::newRow("page: cleared meanwhile") << true << "mob P clear +5000"
                                                 << "DATA" << false << 0;
        // With the page switched off, the flag stays up and P walks from page 0 to 2 as usual.
        QTest::newRow("page: without the page shown, keys walk the pages") << false << "mob P P"
                                                                           << "DATA" << true << 2;
    }
    void manOverboard()
    {
        QFETCH(bool, showMob);
        QFETCH(QString, script);
        QFETCH(QString, state);
        QFETCH(bool, mob);
        QFETCH(int, page);
        StateMachineRig &rig = startRig();
        rig.store->SetShowMOB(showMob);
        // alarm_Show on, so the alarm:3 row reaches the alarm screen before mob arrives.
        rig.backend->setProperty("alarm_Show", true);

        rig.run(script);

        QCOMPARE(rig.stateName(), state);
        QCOMPARE(rig.flag("MOB"), mob);
        QCOMPARE(rig.activePage(), page);
    }

    // A man-overboard trigger from the menu is sent on the network as well; a silence
    // only goes to the network.
    void menuManOverboardReachesTheNetwork()
    {
        StateMachineRig &rig = startRig();
        // Sent straight from the menu without a key or screen change; the timeline keeps their
        // order.
        rig.run("menu.TriggerMOB menu.SilenceMOB menu.ClearMOB");
        QCOMPARE(rig.timeline,
                 Timeline({ "fastnet TriggerMOB", "fastnet SilenceMOB", "fastnet ClearMOB" }));
        // The silence left the flag alone; ClearMOB took it down.
        QVERIFY(!rig.flag("MOB"));
    }

    void warnings_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<QString>("title");

        QTest::newRow("humidity") << "humidity" << true << "High Humidity";
        QTest::newRow("temperature") << "temperature" << true << "High Temperature";
        QTest::newRow("voltage") << "voltage" << true << "Low Voltage";
        // The three kinds each raise the flag with their own title; the flag is still up at 4999
        // ms.
        QTest::newRow("shown for 5 s") << "humidity +4999" << true << "High Humidity";
        QTest::newRow("gone after 5 s") << "humidity +5000" << false << "High Humidity";
        // Raised at 0 and again at 3000, then 4999 ms later: 7999 ms in all, but under 5000 ms
        // since the last raise.
        QTest::newRow("raised again: 5 s from the last")
            << "humidity +3000 humidity +4999" << true << "High Humidity";
        // Voltage at 2000 ms replaces the title and restarts the count; once the flag drops, the
        // last title stays.
        QTest::newRow("a newer kind replaces the title")
            << "humidity +2000 voltage +4999" << true << "Low Voltage";
        QTest::newRow("the newer kind's 5 s")
            << "humidity +2000 voltage +5000" << false << "Low Voltage";
    }
    void warnings()
    {
        QFETCH(QString, script);
        QFETCH(bool, warning);
        QFETCH(QString, title);
        StateMachineRig &rig = startRig();
        // The menu is opened first so the check at the end shows that warnings do not change the
        // screen.
        rig.run("M"); // the screen is left alone

        rig.run(script);

        QCOMPARE(rig.flag("warning"), warning);
        QCOMPARE(rig.backend->property("warningTitle").toString(), title);
        QCOMPARE(rig.state(), Backend::MENU);
    }

    void contactClosures_data()
    {
        QTest::addColumn<bool>("sound");
        QTest::addColumn<QString>("script");
        QTest::addColumn<Timeline>("timeline");

        // Each change to a contact is recorded as one drive of the alarm output, so consecutive
        // drives high appear separately.
        const Timeline high { "alarm output high" };
        const Timeline low { "alarm output low" };
        QTest::newRow("contact 1") << true << "c1+" << high;
        QTest::newRow("contact 2") << true << "c2+" << high;
        QTest::newRow("both, one after the other") << true << "c1+ c2+" << high + high;
        // One of the two opening while the other stays closed drives the output high again rather
        // than low.
        QTest::newRow("one of both opens") << true << "c1+ c2+ c1-" << high + high + high;
        // The output goes low only when the last closed contact opens: high, high, high, then low.
        QTest::newRow("both open again") << true << "c2+ c1+ c2- c1-" << high + high + high + low;
        // The repeated c1+ and the opening of the already open c2 record nothing, leaving one high
        // and one low.
        QTest::newRow("reported again unchanged") << true << "c1+ c1+ c2- c1-" << high + low;
        QTest::newRow("opening an open contact") << true << "c1- c2-" << Timeline {};
        // With sound off a closure does not drive the output, yet the last opening still drives it
        // low.
        QTest::newRow("sound off: the output stays") << false << "c1+ c2+" << Timeline {};
        QTest::newRow("sound off: open again sets it low") << false << "c1+ c2+ c1- c2-" << low;
    }
    void contactClosures()
    {
        QFETCH(bool, sound);
        QFETCH(QString, script);
        QFETCH(Timeline, timeline);
        StateMachineRig &rig = startRig();
        // Set before the script so the closures see it.
        rig.store->SetSoundAlarm(sound);

        rig.run(script);

        QCOMPARE(rig.timeline, timeline);
    }

    void testPage_data()
    {
        QTest::addColumn<bool>("withWeb");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("state");

        QTest::newRow("from the web") << true << "web+"
                                      << "TEST";
        QTest::newRow("left from the web") << true << "web+ web-"
                                           << "DATA";
        QTest::newRow("from the menu's choice") << true << "test+"
                                                << "TEST";
        QTest::newRow("left from the menu") << true << "test+ test-"
                                            << "DATA";
        // The test page is turned on only from the data screen: an open menu or a cell choice
        // ignores it.
        QTest::newRow("a menu still open: nothing") << true << "M test+"
                                                    << "MENU";
        QTest::newRow("the cell choice: nothing") << true << "U web+"
                                                  << "SELECT";
        QTest::newRow("off on the data screen: nothing") << true << "web-"
                                                         << "DATA";
        // test- leaves the test page even though web+ opened it.
        QTest::newRow("on again while shown") << true << "web+ test+ test-"
                                              << "DATA";
        // Without the web interface the menu's choice still opens the test page.
        QTest::newRow("no web interface") << false << "test+"
                                          << "TEST";
    }
    void testPage()
    {
        QFETCH(bool, withWeb);
        QFETCH(QString, script);
        QFETCH(QString, state);
        StateMachineRig &rig = startRig(StateMachineRig::pagesOf({ 6 }), withWeb);
        rig.run(script);
        QCOMPARE(rig.stateName(), state);
    }

    // The menu's "Test Page" choice leaves the menu, then shows the test page, which asks
    // for the microcontroller's traffic every 100 ms while it is shown.
    void testPageFromTheMenusChoice()
    {
        StateMachineRig &rig = startRig();
        RecordingMenu &menu = *rig.menu;
        // The recording menu answers saveSetting by emitting these three signals in order, inside
        // the saveSetting call.
        menu.reactions["saveSetting"] = [&menu] {
            emit menu.cancelTransition();
            emit menu.exitMenu();
            emit menu.toggleTestPage(true);
        };
        QSignalSpy requests(rig.backend.get(), &Backend::RequestTestPageText);

        rig.run("M M menu.enterEditMenu M menu.Dropdown M");
        QCOMPARE(rig.state(), Backend::TEST);
        // From saveSetting on, the choice closes and then the keypad enters test mode, with no key
        // pressed in between.
        QCOMPARE(rig.timeline.mid(rig.timeline.indexOf("saveSetting")),
                 Timeline({ "saveSetting", "closeDropDown", "keypad test mode on" }));

        // 99 ms is short of the first 100 ms tick; +1 reaches it, and two more +100 give three
        // requests in all.
        rig.run("+99");
        QCOMPARE(requests.size(), 0);
        rig.run("+1 +100 +100");
        QCOMPARE(requests.size(), 3);

        rig.timeline.clear();
        // The held lighting key leaves the test page; the following 1000 ms bring no more
        // requests, so the polling stops with the page.
        rig.run("X +1000");
        QCOMPARE(requests.size(), 3);
        QCOMPARE(rig.timeline, Timeline { "keypad test mode off" });
    }

    void menuTimeout_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("backSteps");

        // backSteps counts backMenu calls; the time-out is 60000 ms after startMenuTimeout.
        QTest::newRow("60 s without a key") << "M menu.startMenuTimeout +60000"
                                            << "DATA" << 1;
        QTest::newRow("not before") << "M menu.startMenuTimeout +59999"
                                    << "MENU" << 0;
        // Re-armed at 30000 ms, so 59999 ms later (89999 in all) it has not fired.
        QTest::newRow("restarted by the menu")
            << "M menu.startMenuTimeout +30000 menu.startMenuTimeout +59999"
            << "MENU" << 0;
        // stopMenuTimeout keeps even 120000 ms from firing.
        QTest::newRow("stopped on a page that must not time out")
            << "M menu.startMenuTimeout menu.enterEditMenu menu.stopMenuTimeout +120000"
            << "MENU_EDIT" << 0;
        // From a page too, one time-out leads back to DATA with a single backMenu.
        QTest::newRow("from a page") << "M menu.startMenuTimeout menu.enterColourMenu +60000"
                                     << "DATA" << 1;
        // The time-out takes one step back only, even when that step re-arms it.
        QTest::newRow("one step only") << "M menu.startMenuTimeout +60000 +600000"
                                       << "DATA" << 1;
        // Leaving the menu cancels the armed time-out, so nothing fires in the 600000 ms after.
        QTest::newRow("not after the menu was left")
            << "M menu.startMenuTimeout menu.exitMenu +600000"
            << "DATA" << 0;
    }
    void menuTimeout()
    {
        QFETCH(QString, script);
        QFETCH(QString, state);
        QFETCH(int, backSteps);
        StateMachineRig &rig = startRig();
        // As the real menu: a step back that lands in a list re-arms the time-out.
        RecordingMenu &menu = *rig.menu;
        menu.reactions["backMenu"] = [&menu] { emit menu.startMenuTimeout(); };

        rig.run(script);

        QCOMPARE(rig.stateName(), state);
        // Counts backMenu calls in the whole timeline, so time-outs firing again would raise it
        // above one.
        QCOMPARE(rig.timeline.count("backMenu"), backSteps);
    }

    // Only the keypad reader's lock decides; the machine publishes it.
    void keyLock()
    {
        StateMachineRig &rig = startRig();
        QVERIFY(!rig.flag("keylock"));
        // The flag follows each signal in both directions, with no key needed in between.
        emit rig.keys->lockKeyboard(true);
        QVERIFY(rig.flag("keylock"));
        emit rig.keys->lockKeyboard(false);
        QVERIFY(!rig.flag("keylock"));
    }

    void keyFeedbackReachesTheViews()
    {
        StateMachineRig &rig = startRig();
        QSignalSpy presses(rig.backend.get(), &Backend::buttonPress);
        // Each key press from the keypad reader reaches the views once, with its number unchanged.
        emit rig.keys->pressedButton(3);
        QCOMPARE(presses.size(), 1);
        QCOMPARE(presses.first().first().toInt(), 3);
    }

    // The race timer and the remote displays: the menu's commands reach the Fastnet
    // sender, the network's answers reach the menu.
    void menuCommandsReachTheNetwork()
    {
        StateMachineRig &rig = startRig();
        RecordingMenu &menu = *rig.menu;
        emit menu.getTimer();
        emit menu.setTimer(300);
        emit menu.startTimer();
        emit menu.stopTimer();
        emit menu.syncTimer();
        emit menu.freezeTimer();
        // The timeline records numbers in decimal: 0x23 is 35, 0xFF is 255 and 0x10 is 16.
        emit menu.RemoteDisplayStart(0x23, 0xFF);
        emit menu.RemoteDisplaySet(0x23, 1, 0x10, 65, QStringLiteral("BSP"));
        emit menu.RemoteDisplayEnd(0x23);
        QCOMPARE(
            rig.timeline,
            Timeline({ "fastnet requestTimer", "fastnet SendTimerValue 300", "fastnet StartTimer",
                       "fastnet StopTimer", "fastnet SyncTimer", "fastnet FreezeTimer",
                       "fastnet RemoteDisplayStart 35 255",
                       "fastnet RemoteDisplaySet 35 1 16 65 BSP", "fastnet RemoteDisplayEnd 35" }));
    }

    void storeValuesReachTheViews()
    {
        StateMachineRig &rig = startRig();
        QSignalSpy updates(rig.backend.get(), &Backend::updateCell);
        // A channel value set in the store reaches the views at once, as a single updateCell whose
        // first argument is the channel, 65.
        rig.store->SetChannelData(65, 6.5, QStringLiteral("  6.50"), 0, 1);
        QCOMPARE(updates.size(), 1);
        QCOMPARE(updates.first().first().toInt(), 65);
    }
};

QTEST_MAIN(TestStateMachine)
#include "tst_statemachine.moc"
