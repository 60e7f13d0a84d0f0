// Automatic page switching: channel values fed through the store choose the page, with
// the transition delays, the race timer's pre-start page and the page key's hold.

#include "app/QMLStateMachine.h"
#include "data/DataStore.h"
#include "tests/support/StateMachineRig.h"

#include <QJsonArray>
#include <QTest>

namespace {

// The switched pages 0 to 3 and a fifth page a user can choose; switching on, with the
// pre-start page as the built-in configuration has it, unless stated.
QJsonObject fivePages(const QJsonObject &switching)
{
    QJsonObject config = StateMachineRig::pagesOf({ 1, 1, 1, 1, 1 });
    QJsonObject settings = switching;
    for (const char *key : { "enable", "enprestart" }) {
        if (!settings.contains(key))
            settings[key] = true;
    }
    config["contextswitching"] = settings;
    return config;
}

} // namespace

class TestPageSwitching : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StateMachineRig> m_rig;

    // The page shown after each step of script, starting from startPage.
    QString pagesAfterEachStep(const QJsonObject &config, int startPage, const QString &script)
    {
        m_rig = std::make_unique<StateMachineRig>(config);
        if (!m_rig->start())
            return QStringLiteral("not started");
        m_rig->store->SetActivePage(static_cast<unsigned char>(startPage));
        QStringList pages;
        for (const QString &token : script.split(QLatin1Char(' '))) {
            m_rig->step(token);
            pages << QString::number(m_rig->activePage());
        }
        return pages.join(QLatin1Char(' '));
    }

private slots:
    void cleanup() { m_rig.reset(); }

    // Each row: the settings of "contextswitching" (enabled unless stated), the page
    // shown first, a script (89=V: a true wind angle; 117=V: the race timer in ms), and
    // the page shown after each step.
    void switching_data()
    {
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<int>("startPage");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("pages");

        const QJsonObject defaults;
        QTest::newRow("first value: its band's page at once") << defaults << 2 << "89=100"
                                                              << "1";
        QTest::newRow("wind angle by its size") << defaults << 2 << "89=-40"
                                                << "0";
        QTest::newRow("0 to 1 after the delay") << defaults << 2 << "89=-40 89=100 +999 +1"
                                                << "0 0 0 1";
        QTest::newRow("0 to 1 cancelled by a value back in band 0")
            << defaults << 2 << "89=-40 89=100 +500 89=50 +1000"
            << "0 0 0 0 0";
        QTest::newRow("more values of the new band do not restart the delay")
            << defaults << 2 << "89=10 89=100 +600 89=110 +400"
            << "0 0 0 0 1";
        QTest::newRow("0 to 2 at once") << defaults << 2 << "89=10 89=170"
                                        << "0 2";
        QTest::newRow("2 to 0 at once") << defaults << 1 << "89=170 89=10"
                                        << "2 0";
        QTest::newRow("2 to 1 after the delay") << defaults << 1 << "89=170 89=120 +999 +1"
                                                << "2 2 2 1";
        QTest::newRow("1 to 0 after the delay") << defaults << 2 << "89=90 89=30 +1000"
                                                << "1 1 0";
        QTest::newRow("1 to 2 after the delay") << defaults << 2 << "89=90 89=150 +1000"
                                                << "1 1 2";
        QTest::newRow("on the way to 0, band 2 turns to the way to 2")
            << QJsonObject { { "transition1to0", 1000 }, { "transition1to2", 3000 } } << 2
            << "89=90 89=30 +500 89=150 +2999 +1"
            << "1 1 1 1 1 2";
        QTest::newRow("on the way to 2, band 1 again stays")
            << defaults << 2 << "89=90 89=150 +500 89=90 +1000"
            << "1 1 1 1 1";
        QTest::newRow("the minimum limit belongs to band 1") << defaults << 2 << "89=60"
                                                             << "1";
        QTest::newRow("the maximum limit belongs to band 2") << defaults << 0 << "89=135"
                                                             << "2";
        QTest::newRow("not a number: band 2") << defaults << 0 << "89=nan"
                                              << "2";
        QTest::newRow("own limits and delays")
            << QJsonObject { { "minlimit", 20 }, { "maxlimit", 40 }, { "transition0to1", 200 } }
            << 3 << "89=10 89=30 +200 89=45 +1000"
            << "0 0 1 1 2";

        // The race timer's pre-start page.
        QTest::newRow("timer within 5 minutes: the pre-start page")
            << defaults << 0 << "117=120000 89=10"
            << "0 3";
        QTest::newRow("timer at 5 minutes exactly") << defaults << 0 << "117=300000 89=10"
                                                    << "0 3";
        QTest::newRow("timer beyond 5 minutes: the band") << defaults << 3 << "117=301000 89=100"
                                                          << "3 1";
        QTest::newRow("timer at 0: the band") << defaults << 3 << "117=0 89=100"
                                              << "3 1";
        QTest::newRow("timer past the start: the band") << defaults << 3 << "117=-5000 89=100"
                                                        << "3 1";
        QTest::newRow("timer's own window")
            << QJsonObject { { "timetodisplaytimer", 10 } } << 0 << "117=590000 89=10"
            << "0 3";
        QTest::newRow("timer value too old: the band") << defaults << 0 << "117=120000 +5000 89=100"
                                                       << "0 0 1";
        QTest::newRow("pre-start page left at once for the band")
            << defaults << 0 << "117=120000 89=10 117=400000 89=10"
            << "0 3 3 0";
        QTest::newRow("pre-start off: the band")
            << QJsonObject { { "enprestart", false } } << 0 << "117=120000 89=100"
            << "0 1";
        QTest::newRow("pre-start off: page 3 chosen stays")
            << QJsonObject { { "enprestart", false } } << 3 << "89=10 89=170"
            << "3 3";

        // What never switches.
        QTest::newRow("switched off") << QJsonObject { { "enable", false } } << 2 << "89=10"
                                      << "2";
        QTest::newRow("a page beyond the switched ones") << defaults << 4 << "89=10 89=170"
                                                         << "4 4";
        QTest::newRow("other channels, the timer's too")
            << defaults << 2 << "65=10 117=120000 90=10"
            << "2 2 2";

        // Another switching channel: compared with its sign.
        QTest::newRow("another channel, signed")
            << QJsonObject { { "switchingvarch", 65 } } << 2 << "65=-100 89=170"
            << "0 0";
        QTest::newRow("another channel, above the limits")
            << QJsonObject { { "switchingvarch", 65 } } << 0 << "65=140"
            << "2";

        // Odd delays from the file: a negative one is no delay.
        QTest::newRow("a negative delay")
            << QJsonObject { { "transition0to1", -5 } } << 2 << "89=10 89=100 +0"
            << "0 0 1";
    }
    void switching()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(int, startPage);
        QFETCH(QString, script);
        QFETCH(QString, pages);
        QCOMPARE(pagesAfterEachStep(fivePages(settings), startPage, script), pages);
    }

    // A page-key press holds the switching for 5 s; the first value after that brings
    // the band's page back.
    void pageKeyHoldsTheSwitching()
    {
        const QString pages
            = pagesAfterEachStep(fivePages({}), 0, "89=10 P 89=10 +4999 89=10 +1 89=10");
        QCOMPARE(pages, QStringLiteral("0 1 1 1 1 1 0"));
    }

    // Screens other than the data screen keep their page; the band follows the values and
    // its page comes with the first value after the data screen is back.
    void onlyTheDataScreenSwitches_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("pages");

        QTest::newRow("a menu") << "89=10 M 89=170 menu.exitMenu 89=170"
                                << "0 0 0 0 2";
        QTest::newRow("the cell choice") << "89=10 U 89=170 P 89=170"
                                         << "0 0 0 0 2";
        QTest::newRow("a delay that ends in a menu") << "89=10 89=100 M +1000 menu.exitMenu 89=100"
                                                     << "0 0 0 0 0 1";
        QTest::newRow("the alarm screen") << "89=10 alarm:5 89=170 P 89=170"
                                          << "0 0 0 0 2";
        QTest::newRow("the test page") << "89=10 web+ 89=170 web- 89=170"
                                       << "0 0 0 0 2";
    }
    void onlyTheDataScreenSwitches()
    {
        QFETCH(QString, script);
        QFETCH(QString, pages);
        QCOMPARE(pagesAfterEachStep(fivePages({}), 0, script), pages);
    }

    // A changed delay applies from the next move on.
    void changedDelayAppliesToTheNextMove()
    {
        QCOMPARE(pagesAfterEachStep(fivePages({}), 2, "89=10 89=100"), QStringLiteral("0 0"));
        m_rig->store->SetContextSwitchingTransition0To1(3000);
        m_rig->run("+1000");
        QCOMPARE(m_rig->activePage(), 1);
        m_rig->run("89=10 +1000");
        QCOMPARE(m_rig->activePage(), 0);
        m_rig->run("89=100 +2999");
        QCOMPARE(m_rig->activePage(), 0);
        m_rig->run("+1");
        QCOMPARE(m_rig->activePage(), 1);
    }

    // With fewer pages than the band asks for, the first page is shown.
    void missingPageShowsTheFirst()
    {
        QJsonObject config = StateMachineRig::pagesOf({ 1, 1, 1 });
        config["contextswitching"] = QJsonObject { { "enable", true } };
        QCOMPARE(pagesAfterEachStep(config, 1, "117=60000 89=10"), QStringLiteral("1 0"));
    }
};

QTEST_MAIN(TestPageSwitching)
#include "tst_pageswitching.moc"
