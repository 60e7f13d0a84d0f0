// The query keys of the HTTP control interface, over real TCP on 127.0.0.1: every key's
// reply byte for byte, what it changes, and the keys refused to a web page.

#include "app/Statistics.h"
#include "data/DataStore.h"
#include "graphs/GraphDataStore.h"
#include "network/ProtocolHandler.h"
#include "tests/support/FakeBoard.h"
#include "tests/support/HttpExchange.h"
#include "tests/support/LogCapture.h"
#include "tests/support/StoreSandbox.h"
#include "tests/support/TimeScale.h"
#include "web/WebRequestHandler.h"
#include "web/WebSocket.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Sensor readings and run time chosen so that each format shows its rounding.
class FixedStatistics final : public Statistics
{
public:
    // Hands Statistics a null argument; every reading below is overridden, so the replies do not
    // depend on the board.
    FixedStatistics()
        : Statistics(nullptr)
    {
    }
    // The fixed readings show up rounded in fieldjson: humidity 47.6 as "48%", internal
    // temperature 31.4 as "31°C", CPU 55.7 as "56°C" and voltage 12.34 as "12.3V".
    double getHumidity() override { return 47.6; }
    double getInternalTemperature() override { return 31.4; }
    double getCPUTemperature() override { return 55.7; }
    double getVoltage() override { return 12.34; }
    int getRuntime() override { return 1500; } // 1 day, 1 hour
};

// Fixed packet counters that fieldjson reports as "3\r\n" for packet_errors and "1234\r\n" for
// total_packets.
class FixedCounters final : public ProtocolHandler
{
public:
    explicit FixedCounters(DataStore *store)
        : ProtocolHandler(store, nullptr)
    {
    }
    quint32 GetNumberOfPacketErrors() override { return 3; }
    quint32 GetTotalNumberOfPackets() override { return 1234; }
};

// A history that answers every span with the same points and records what was asked.
class FixedHistory final : public GraphDataStore
{
public:
    explicit FixedHistory(DataStore *store)
        : GraphDataStore(store, nullptr)
    {
    }
    // Records the period as an int; graph_data expects that int to be the span in seconds, for
    // example 86400 for "day".
    QList<QPointF> getGraph(GraphPeriod period, int channel) const override
    {
        asked << qMakePair(int(period), channel);
        return points;
    }
    QList<QPointF> points;
    // Mutable so that the const getGraph can append to it; graph() expects exactly one entry per
    // request.
    mutable QList<QPair<int, int>> asked; // span in seconds, channel
};

// Every reply begins with this status line and a bare "\n" blank line. The expected bodies are
// compared after it, and body() returns only what follows it.
const QByteArray kStatusLine("HTTP/1.0 200 OK\n\n");
const QByteArray kUnrecognised("Error: Unrecognised Zelvo HTML Request<hr>");
const QByteArray kRefused("Error: Request refused.");
// init advances the clock by 25 hours and 2 seconds. Uptime then reads " 01:00:02" in fieldid and
// "1 days 01:00:02" in fieldjson.
constexpr qint64 kHourMs = 3600 * 1000;
// The six keys that refusedToWebPages and guardedKeysReadTheWholeHeader expect a browser-origin
// request to be refused. It is the same list that refusedToWebPages spells out inline.
const QStringList kGuardedQueries { "reset=1",         "bootload=1",
                                    "qtlibrary=1",     "resetdevice=runtime",
                                    "resetheadings=1", "firmware=x.zip" };
// Answered, reset=1 and qtlibrary=1 each end the program (firmware=x.zip finds no file).
constexpr int kQuitsOfTheGuardedKeys = 2;

// The n-th of the spellings of word in upper and lower case.
QString letterCase(const QString &word, int n)
{
    // Bit i of n upper-cases letter i. For example, "humidity" with n = 5 (bits 0 and 2) gives
    // "HuMidity". For n below 2 to the word's length, every n gives a different spelling.
    QString spelt = word;
    for (int i = 0; i < spelt.size(); ++i) {
        if (n & (1 << i))
            spelt[i] = spelt[i].toUpper();
    }
    return spelt;
}

} // namespace

// init gives each test slot a fresh sandbox, store, handler and listening socket, and cleanup
// tears them all down. No test sees another's files, quits or stored values.
class TestWebRequests : public QObject
{
    Q_OBJECT

private:
    // The sandbox holds the home folder, config, clock and lifecycle quit counter that the tests
    // inspect. It is made first and destroyed last.
    std::unique_ptr<StoreSandbox> m_sandbox;
    std::unique_ptr<DataStore> m_store;
    std::unique_ptr<FixedStatistics> m_statistics;
    std::unique_ptr<FixedCounters> m_counters;
    std::unique_ptr<WebRequestHandler> m_handler;
    std::unique_ptr<WebSocket> m_socket;

    // Sends the query with any extra header lines (for example an Origin) to the listening port.
    // It returns only the body. Callers that want just the side effect cast the result to void.
    [[nodiscard]] QByteArray body(const QString &query, const QByteArray &headers = {}) const
    {
        return httpBody(m_socket->serverPort(), query, headers);
    }

    // After the guarded keys: every quit that the answered ones make after their delay (the
    // longest 250 ms), or for refused ones the time they would have taken to do anything. A
    // quit still pending would land in the next test's count.
    void waitForTheDelayedKeys(bool refused)
    {
        // Refused keys never quit, so a fixed scaled 300 ms wait outlasts the longest 250 ms
        // delay. Answered keys are waited on until both quits have arrived.
        if (refused)
            QTest::qWait(scaledMs(300));
        else
            QTRY_COMPARE(m_sandbox->lifecycle.quitCount, kQuitsOfTheGuardedKeys);
    }

private slots:
    void init()
    {
        // The default config is written before the DataStore is constructed, so the store is made
        // against a config that is already in place.
        m_sandbox = std::make_unique<StoreSandbox>();
        m_sandbox->writeConfig(StoreSandbox::defaultConfig());
        m_store = std::make_unique<DataStore>();
        // Only the quits that the requests ask for count.
        m_sandbox->lifecycle.quitCount = 0;
        m_statistics = std::make_unique<FixedStatistics>();
        m_counters = std::make_unique<FixedCounters>(m_store.get());
        // No graph history is passed here; graph() and graphWithoutSamplesIsEmpty build their own
        // handler with one.
        m_handler = std::make_unique<WebRequestHandler>(m_store.get(), m_counters.get(), nullptr,
                                                        m_statistics.get());
        // Port 0 is asked for, and every test reads the bound port back through serverPort().
        m_socket = std::make_unique<WebSocket>(m_handler.get(), 0);
        QVERIFY(m_socket->Start());

        // The clock moves before the channels are set, so the values are stamped at 25 h 2 s.
        // valueAgeIgnoresWallClockSteps counts their age from that moment.
        m_sandbox->clock.advance(25 * kHourMs + 2000);
        // The display text is returned as given. fieldid adds one space after "=", so "  7.25"
        // becomes "5=   7.25", while fieldjson shows it unchanged as "da" with 7.25 as "ra".
        m_store->SetChannelData(5, 7.25, QStringLiteral("  7.25"), 0x81, 1);
        m_store->SetChannelData(3, 12.5, QStringLiteral(" 12.5"), 0x81, 1);
    }
    // Teardown runs from the socket inward. The socket goes before the handler it was given, and
    // the handler goes before the counters, statistics and store it points to.
    void cleanup()
    {
        m_socket.reset();
        m_handler.reset();
        m_counters.reset();
        m_statistics.reset();
        m_store.reset();
        m_sandbox.reset();
    }

    // Only init has run here, yet headings.json already exists in the sandbox home.
    void constructionSavesTheTitles()
    {
        QVERIFY(QFile::exists(m_sandbox->home.file(QStringLiteral("headings.json"))));
    }

    // The body after the status line, exactly, for each key and for the dispatcher.
    void replies_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("expected");

        // A null query makes replies() send "GET /status" with no query string at all.
        QTest::newRow("no query: the error text alone") << QString() << kUnrecognised;
        QTest::newRow("no pair") << "page" << kUnrecognised;
        // Unknown pairs are echoed sorted by key, not in request order: "b=2&a=1" comes back as
        // a=1 then b=2.
        QTest::newRow("unknown keys echoed in order")
            << "b=2&a=1" << kUnrecognised + "<br>a=1<br>b=2";
        // The echoed value is HTML-escaped. Only the x pair appears in the expected reply, not the
        // pair whose key decodes to "<b>".
        QTest::newRow("echo is HTML-escaped")
            << "x=%3Cscript%3E%22&%3Cb%3E=1" << kUnrecognised + "<br>x=&lt;script&gt;&quot;";
        // With a repeated key, only the last value (x=2) remains to be echoed.
        QTest::newRow("a later pair replaces an earlier") << "x=1&x=2" << kUnrecognised + "<br>x=2";
        QTest::newRow("a blank decoded inside the key") << "a%20b=1" << kUnrecognised + "<br>b=1";
        // Once a known key is present, the unknown one is not echoed. version answers even with an
        // empty value.
        QTest::newRow("an unknown key beside a known one is ignored")
            << "zzz=1&version=" << QByteArray("1.22");

        QTest::newRow("version") << "version=1" << QByteArray("1.22");
        QTest::newRow("keys are lower-cased") << "VERSION=1" << QByteArray("1.22");

        QTest::newRow("lighting level") << "lighting=2" << QByteArray("Lighting set to level: 2");
        QTest::newRow("lighting high") << "lighting=0" << QByteArray("Lighting set to level: 0");
        // Each of these values, including an empty one, gets the same parse error and no lighting
        // change.
        for (const char *bad : { "abc", "-1", "3", "256", "300", "" })
            QTest::newRow(qPrintable(QStringLiteral("lighting %1 refused").arg(bad)))
                << QStringLiteral("lighting=%1").arg(bad)
                << QByteArray("Could not parse selected lighting level.");

        // "ON" and "enabled" turn the screensaver on. "0" and an empty value turn it off.
        QTest::newRow("splash on") << "splash=ON" << QByteArray("Screensaver was toggled on.");
        QTest::newRow("splash enabled")
            << "splash=enabled" << QByteArray("Screensaver was toggled on.");
        QTest::newRow("splash off") << "splash=0" << QByteArray("Screensaver was toggled off.");
        QTest::newRow("splash empty") << "splash=" << QByteArray("Screensaver was toggled off.");
        // "reload" gives an empty body; screensaverTestPageAndBootloaderSignals shows it emits
        // only the reload signal.
        QTest::newRow("splash reload answers nothing") << "splash=reload" << QByteArray();

        QTest::newRow("reload") << "reload=abc" << QByteArray("Reloading abc");
        // The trailing "&" leaves an empty pair that adds nothing. The value is escaped in the
        // reply.
        QTest::newRow("reload escaped") << "reload=%3Ci%3E&" << QByteArray("Reloading &lt;i&gt;");
        // "%26" decodes to "&", which then splits the pairs into reload=a and page=next. Since
        // page sorts before reload, "Next page" comes first.
        QTest::newRow("an encoded & separates, page before reload")
            << "reload=a%26page%3Dnext" << QByteArray("Next pageReloading a");

        QTest::newRow("page next") << "page=next" << QByteArray("Next page");
        QTest::newRow("page prev") << "page=prev" << QByteArray("Prev page");
        QTest::newRow("page number") << "page=2" << QByteArray("Set display to page number: 2");
        // Only the lower-case words "next" and "prev" are accepted; other case and empty values
        // are rejected as page numbers.
        QTest::newRow("page Next is not the word")
            << "page=Next" << QByteArray("Invalid page number.");
        QTest::newRow("page PREV") << "page=PREV" << QByteArray("Invalid page number.");
        QTest::newRow("page empty") << "page=" << QByteArray("Invalid page number.");
        // lighting sorts before page, so its reply is written first, whatever the order in the
        // query.
        QTest::newRow("keys run in ascending order")
            << "page=next&lighting=2" << QByteArray("Lighting set to level: 2Next page");

        QTest::newRow("resetheadings")
            << "resetheadings=1" << QByteArray("channel titles reset request received");
        QTest::newRow("bearing magnetic")
            << "bearingmode=magnetic" << QByteArray("Bearing mode set to magnetic.");
        // Only the exact lower-case "magnetic" selects magnetic; anything else, "Magnetic"
        // included, sets true bearing.
        QTest::newRow("bearing Magnetic is true")
            << "bearingmode=Magnetic" << QByteArray("Bearing mode set to true.");
        QTest::newRow("testpage answers nothing") << "testpage=true" << QByteArray();
        QTest::newRow("resetdevice other answers nothing") << "resetdevice=x" << QByteArray();
        QTest::newRow("firmware missing")
            << "firmware=update.zip"
            << QByteArray("Failed to upgrade firmware, could not find firmware file.");

        // The list is comma-separated. "foo", the empty item and "0" produce no line. Uptime here
        // shows only hours, minutes and seconds of the 25 h 2 s, without the day.
        QTest::newRow("fieldid: channels and uptime, the rest skipped")
            << "fieldid=5,uptime,foo,,0" << QByteArray("5=   7.25\r\nuptime= 01:00:02\r\n");
        // "0x05" is read as hexadecimal and "UPTIME" matches regardless of case, but each line
        // keeps the label exactly as written.
        QTest::newRow("fieldid: label as written")
            << "fieldid=0x05,UPTIME" << QByteArray("0x05=   7.25\r\nUPTIME= 01:00:02\r\n");
        // Channel 256 and anything above it, up to 99999, answer "  OFF".
        QTest::newRow("fieldid: channel 256 is asked")
            << "fieldid=256" << QByteArray("256=  OFF\r\n");
        QTest::newRow("fieldid: beyond 256 is off")
            << "fieldid=257,99999" << QByteArray("257=  OFF\r\n99999=  OFF\r\n");
        QTest::newRow("fieldid: nothing usable") << "fieldid=foo" << QByteArray();
        // When fieldid is present it is the only key answered; page and version produce nothing.
        QTest::newRow("fieldid runs alone")
            << "fieldid=3&page=next&version=1" << QByteArray("3=  12.5\r\n");

        // "da" is the display text, "ra" the raw value, and an "id" member is copied back. The
        // uptime "da" carries the day count and a trailing "\r\n".
        QTest::newRow("fieldjson: channel with id, uptime without")
            << R"(fieldjson={"3":{"id":"a"},"uptime":{}})"
            << QByteArray(R"({"3":{"da":" 12.5","id":"a","ra":12.5},)"
                          R"("uptime":{"da":"1 days 01:00:02\r\n","ra":0}})");
        // Members come back in sorted key order, so "CPUTemperature" precedes lower-case names. An
        // unknown name like "other" gets an empty "da" and "ra" 0.
        QTest::newRow("fieldjson: status names")
            << R"(fieldjson={"temperature":{"id":1},"CPUTemperature":{},"humidity":{},)"
               R"("voltage":{},"runtime":{},"packet_errors":{},"total_packets":{},"other":{}})"
            << QByteArray("{\"CPUTemperature\":{\"da\":\"56\xc2\xb0"
                          "C\",\"ra\":0},"
                          R"("humidity":{"da":"48%","ra":0},"other":{"da":"","ra":0},)"
                          R"("packet_errors":{"da":"3\r\n","ra":0},)"
                          R"("runtime":{"da":"1 days 01:00\r\n","ra":0},)"
                          "\"temperature\":{\"da\":\"31\xc2\xb0"
                          "C\",\"id\":1,\"ra\":0},"
                          R"("total_packets":{"da":"1234\r\n","ra":0},)"
                          R"("voltage":{"da":"12.3V","ra":0}})");
        // "0x5" resolves to channel 5 with "ra" 7.25. Channel 300 gives " OFF" with one leading
        // space, one fewer than fieldid shows.
        QTest::newRow("fieldjson: hexadecimal name, channel beyond 256")
            << R"(fieldjson={"0x5":{"id":[1]},"300":{}})"
            << QByteArray(
                   R"({"0x5":{"da":"  7.25","id":[1],"ra":7.25},"300":{"da":" OFF","ra":0}})");
        // A member whose value is not an object turns the whole answer into the error object.
        QTest::newRow("fieldjson: a member that is no object")
            << R"(fieldjson={"3":5})" << QByteArray(R"({"Error":"Invalid FieldJSON Structure"})");
        // A JSON array and unparsable text both get "Request not in JSON form".
        QTest::newRow("fieldjson: an array")
            << "fieldjson=[1]" << QByteArray(R"({"Error":"Request not in JSON form"})");
        QTest::newRow("fieldjson: not JSON")
            << "fieldjson={" << QByteArray(R"({"Error":"Request not in JSON form"})");
    }
    // Each row's full received bytes must equal the status line plus the expected body. LogCapture
    // keeps the warnings that some rows trigger out of the test output.
    void replies()
    {
        QFETCH(QString, query);
        QFETCH(QByteArray, expected);
        const LogCapture quiet;
        const HttpExchange reply = exchangeHttp(
            m_socket->serverPort(),
            query.isNull() ? QByteArray("GET /status HTTP/1.0\r\n\r\n") : httpGetRequest(query));
        QVERIFY(!reply.timedOut);
        QCOMPARE(reply.received, kStatusLine + expected);
    }

    // A value's age is counted on the monotonic clock: the wall clock stepped by the
    // network time neither blanks a live value nor revives a dead one.
    void valueAgeIgnoresWallClockSteps()
    {
        // The wall clock is stepped by plus and minus one minute and one day, and channel 5 stays
        // live after each step.
        for (const qint64 step : { 60000LL, -60000LL, 86400000LL, -86400000LL }) {
            m_sandbox->clock.setWall(m_sandbox->clock.wallMs() + step);
            QCOMPARE(body(QStringLiteral("fieldid=5")), QByteArray("5=   7.25\r\n"));
        }
        // Monotonic time decides: 4999 ms after the stamp the value is still shown, and at 5000 ms
        // it reads OFF.
        m_sandbox->clock.advance(4999);
        QCOMPARE(body(QStringLiteral("fieldid=5")), QByteArray("5=   7.25\r\n"));
        m_sandbox->clock.advance(1);
        QCOMPARE(body(QStringLiteral("fieldid=5")), QByteArray("5=  OFF\r\n"));
    }

    // The span column is what history.asked must record. Unknown or wrongly cased span names fall
    // back to 300. A missing channel, a hexadecimal one or one out of range gives channel 0.
    void graph_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("span");
        QTest::addColumn<int>("channel");
        QTest::newRow("a day of channel 12") << "graph=day&channel=12" << 86400 << 12;
        QTest::newRow("every span name") << "graph=15min&channel=1" << 900 << 1;
        QTest::newRow("half a day") << "graph=halfday&channel=1" << 43200 << 1;
        QTest::newRow("a week") << "graph=week&channel=256" << 604800 << 256;
        QTest::newRow("span names are case-sensitive") << "graph=Day&channel=12" << 300 << 12;
        QTest::newRow("unknown span") << "graph=year&channel=12" << 300 << 12;
        QTest::newRow("no channel") << "graph=hour" << 3600 << 0;
        QTest::newRow("channel in decimal only") << "graph=5min&channel=0x0C" << 300 << 0;
        QTest::newRow("channel out of range") << "graph=5min&channel=99999999999" << 300 << 0;
    }
    void graph()
    {
        QFETCH(QString, query);
        QFETCH(int, span);
        QFETCH(int, channel);
        // A handler with a history of its own, since init's handler has none and could not answer
        // graph.
        FixedHistory history(m_store.get());
        // The points test formatting: each is "x,y;" with -inf, nan, and 1234567 printed in six
        // significant digits as "1.23457e+06".
        history.points = { { 796, -qInf() }, { 797, 12.5 }, { 798, qQNaN() }, { 799, 1234567.0 } };
        WebRequestHandler handler(m_store.get(), m_counters.get(), &history, m_statistics.get());
        WebSocket listener(&handler, 0);
        QVERIFY(listener.Start());

        QCOMPARE(httpBody(listener.serverPort(), query),
                 QByteArray("796,-inf;797,12.5;798,nan;799,1.23457e+06;"));
        // Exactly one getGraph call, with the expected span in seconds and channel.
        QCOMPARE(history.asked, (QList<QPair<int, int>> { { span, channel } }));
    }

    void graphWithoutSamplesIsEmpty()
    {
        // A real, empty history makes the reply the status line alone, with no body.
        GraphDataStore history(m_store.get(), nullptr);
        WebRequestHandler handler(m_store.get(), m_counters.get(), &history, m_statistics.get());
        WebSocket listener(&handler, 0);
        QVERIFY(listener.Start());
        QCOMPARE(
            exchangeHttp(listener.serverPort(), httpGetRequest("graph=day&channel=65")).received,
            kStatusLine);
    }

    // Each failing query logs exactly one warning with this text and no others.
    void warnings_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("warning");
        QTest::newRow("unknown key") << "a=1"
                                     << "Unrecognised Zelvo HTML Request!";
        QTest::newRow("lighting") << "lighting=x"
                                  << "Could not parse selected lighting level.";
        QTest::newRow("page") << "page=x"
                              << "Invalid page number.";
        QTest::newRow("fieldjson text") << "fieldjson=x"
                                        << "Failed to read QJsonDocument (not a valid JSON object)";
        QTest::newRow("fieldjson member") << R"(fieldjson={"1":2})"
                                          << "Failed to read QJsonValue (not a valid JSON object)";
    }
    void warnings()
    {
        QFETCH(QString, query);
        QFETCH(QString, warning);
        const LogCapture log;
        (void)body(query);
        QCOMPARE(log.texts(QtWarningMsg), QStringList { warning });
    }

    // page=-3 passes through as -3 on WRH_ChangeToPage. next and prev go to the adjacent-page
    // signal as true and false.
    void pageRequestsLeaveAsSignals()
    {
        QSignalSpy page(m_handler.get(), &WebRequestHandler::WRH_ChangeToPage);
        QSignalSpy adjacent(m_handler.get(), &WebRequestHandler::WRH_ChangeToAdjacentPage);
        (void)body(QStringLiteral("page=-3"));
        (void)body(QStringLiteral("page=next"));
        (void)body(QStringLiteral("page=prev"));
        QCOMPARE(page.count(), 1);
        QCOMPARE(page.at(0).at(0).toInt(), -3);
        QCOMPARE(adjacent.count(), 2);
        QCOMPARE(adjacent.at(0).at(0).toBool(), true);
        QCOMPARE(adjacent.at(1).at(0).toBool(), false);
    }

    // splash=reload fires only the reload signal. "On" toggles on and "no" toggles off. testpage
    // is true only for lower-case "true", so "TRUE" emits false.
    void screensaverTestPageAndBootloaderSignals()
    {
        QSignalSpy reload(m_handler.get(), &WebRequestHandler::WRH_ReloadScreensaverImage);
        QSignalSpy splash(m_handler.get(), &WebRequestHandler::WRH_ToggleScreensaver);
        QSignalSpy test(m_handler.get(), &WebRequestHandler::WRH_ToggleTest);
        QSignalSpy boot(m_handler.get(), &WebRequestHandler::WRH_bootload);
        (void)body(QStringLiteral("splash=reload"));
        (void)body(QStringLiteral("splash=On"));
        (void)body(QStringLiteral("splash=no"));
        (void)body(QStringLiteral("testpage=true"));
        (void)body(QStringLiteral("testpage=TRUE"));
        // bootload replies with an empty body and emits WRH_bootload once.
        QCOMPARE(body(QStringLiteral("bootload=1")), QByteArray());
        QCOMPARE(reload.count(), 1);
        QCOMPARE(splash.count(), 2);
        QCOMPARE(splash.at(0).at(0).toBool(), true);
        QCOMPARE(splash.at(1).at(0).toBool(), false);
        QCOMPARE(test.count(), 2);
        QCOMPARE(test.at(0).at(0).toBool(), true);
        QCOMPARE(test.at(1).at(0).toBool(), false);
        QCOMPARE(boot.count(), 1);
    }

    // lighting=7 is rejected and the level stays at 4. bearingmode=true leaves the store
    // non-magnetic until "magnetic" is sent.
    void lightingAndBearingReachTheStore()
    {
        (void)body(QStringLiteral("lighting=4"));
        QCOMPARE(int(m_store->GetLightingLevel()), 4);
        (void)body(QStringLiteral("lighting=7"));
        QCOMPARE(int(m_store->GetLightingLevel()), 4);
        (void)body(QStringLiteral("bearingmode=true"));
        QCOMPARE(m_store->GetIsBearingMagnetic(), false);
        (void)body(QStringLiteral("bearingmode=magnetic"));
        QCOMPARE(m_store->GetIsBearingMagnetic(), true);
    }

    // The reply arrives before any quit (count still 0), and the single quit follows later.
    void factoryResetFollowsTheReply()
    {
        m_store->SetBearingMode(false);
        QCOMPARE(body(QStringLiteral("reset=1")), QByteArray("Factory reset successful."));
        QCOMPARE(m_sandbox->lifecycle.quitCount, 0);
        QTRY_COMPARE(m_sandbox->lifecycle.quitCount, 1);
    }

    // Channel 73 gets a custom title that is saved to headings.json. After resetheadings the title
    // changes asynchronously and the saved file no longer mentions it.
    void headingResetRestoresTheDefaultTitles()
    {
        m_store->SetChannelTitle(73, QStringLiteral("Mine"));
        (void)m_store->SaveChannels(QStringLiteral("headings.json"));
        const QString before = m_store->GetChannelTitle(73, false);
        QCOMPARE(before, QStringLiteral("Mine"));
        (void)body(QStringLiteral("resetheadings=1"));
        QTRY_VERIFY(m_store->GetChannelTitle(73, false) != before);
        QVERIFY(!m_sandbox->home.read(QStringLiteral("headings.json")).contains("Mine"));
    }

    // An empty reply comes first; the quit comes only after it.
    void qtlibraryQuitsAfterTheReply()
    {
        QCOMPARE(body(QStringLiteral("qtlibrary=1")), QByteArray());
        QCOMPARE(m_sandbox->lifecycle.quitCount, 0);
        QTRY_COMPARE(m_sandbox->lifecycle.quitCount, 1);
    }

    // resetdevice=runtime rewrites the runtime file to "0", whatever it held.
    void resetRuntime()
    {
        m_sandbox->home.write(QStringLiteral("runtime"), "12345");
        QCOMPARE(body(QStringLiteral("resetdevice=runtime")), QByteArray());
        QCOMPARE(m_sandbox->home.read(QStringLiteral("runtime")), QByteArray("0"));
    }

    // resetdevice=log deletes critical.log and the log files in event_logs but keeps the hidden
    // file and the sub-folder. It also clears lighting overdrive.
    void resetLogs()
    {
        const QString logs = QStringLiteral("www/logs/event_logs/");
        QDir(m_sandbox->home.path()).mkpath(logs + QStringLiteral("keep"));
        m_sandbox->home.write(logs + QStringLiteral("event_log_2026_01_02.log"), "x");
        m_sandbox->home.write(logs + QStringLiteral(".hidden"), "x");
        m_sandbox->home.write(QStringLiteral("critical.log"), "x");
        m_store->SetLightingOverdrive(true);

        QCOMPARE(body(QStringLiteral("resetdevice=log")), QByteArray());
        QVERIFY(!QFile::exists(m_sandbox->home.file(QStringLiteral("critical.log"))));
        QVERIFY(!QFile::exists(
            m_sandbox->home.file(logs + QStringLiteral("event_log_2026_01_02.log"))));
        QVERIFY(QFile::exists(m_sandbox->home.file(logs + QStringLiteral(".hidden"))));
        QVERIFY(QDir(m_sandbox->home.file(logs + QStringLiteral("keep"))).exists());
        QCOMPARE(m_store->IsLightingOverdrive(), false);
    }

    // Only a plain name of a ZIP archive in the upload folder is installed.
    void firmware_data()
    {
        // The name goes into the query. The file is what is placed under www/uploads/, with the
        // given content.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file"); // placed below www/uploads/ (empty: nothing)
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("installs");

        // 12 bytes starting with the ZIP local-header signature "PK\x03\x04", which is enough to
        // pass as a package.
        const QByteArray zip("PK\x03\x04 package", 12);
        QTest::newRow("a package") << "update.zip"
                                   << "update.zip" << zip << true;
        // The suffix check is case-sensitive, and the content must start with the signature and
        // not be empty.
        QTest::newRow("suffix in capitals") << "update.ZIP"
                                            << "update.ZIP" << zip << false;
        QTest::newRow("not a ZIP archive") << "update.zip"
                                           << "update.zip" << QByteArray("#!/bin/sh\n") << false;
        QTest::newRow("empty file") << "update.zip"
                                    << "update.zip" << QByteArray() << false;
        QTest::newRow("sub-folder") << "a/update.zip"
                                    << "a/update.zip" << zip << false;
        // Names that leave the upload folder, even when percent-encoded, find nothing; no file is
        // placed for these rows.
        QTest::newRow("out of the folder") << "../../update.zip"
                                           << "" << zip << false;
        QTest::newRow("encoded slash") << "..%2Fupdate.zip"
                                       << "" << zip << false;
        // "dir.zip" is a folder holding x, not a file.
        QTest::newRow("a folder") << "dir.zip"
                                  << "dir.zip/x" << zip << false;
    }
    void firmware()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(bool, installs);
        const QString uploads = QStringLiteral("www/uploads/");
        // uploads/a always exists, so the sub-folder row is rejected for its name, not for a
        // missing folder.
        QDir(m_sandbox->home.path()).mkpath(uploads + QStringLiteral("a"));
        if (!file.isEmpty()) {
            QDir(m_sandbox->home.path()).mkpath(QFileInfo(uploads + file).path());
            m_sandbox->home.write(uploads + file, content);
        }
        // Whatever the name leads to, outside the folder stays untouched.
        m_sandbox->home.write(QStringLiteral("update.zip"), content);
        // Preset "old" shows whether an install replaced the target. A successful install copies
        // the package's bytes here.
        m_sandbox->home.write(QStringLiteral("uploads/Zelvo.zip"), "old");
        const LogCapture quiet;

        const QByteArray reply = body(QStringLiteral("firmware=") + name);
        // An install answers, copies the package and then quits once. A rejection leaves the
        // target alone, and a scaled 600 ms wait confirms that no quit comes.
        if (installs) {
            QCOMPARE(
                reply,
                QByteArray("Firmware file found. Display will reset to perform installation."));
            QCOMPARE(m_sandbox->home.read(QStringLiteral("uploads/Zelvo.zip")), content);
            QTRY_COMPARE(m_sandbox->lifecycle.quitCount, 1);
        } else {
            QCOMPARE(reply,
                     QByteArray("Failed to upgrade firmware, could not find firmware file."));
            QCOMPARE(m_sandbox->home.read(QStringLiteral("uploads/Zelvo.zip")), QByteArray("old"));
            QTest::qWait(scaledMs(600));
            QCOMPARE(m_sandbox->lifecycle.quitCount, 0);
        }
    }

    // A folder sits where the package would be copied, so the copy fails. This gives a different
    // reply, and the program keeps running.
    void firmwareCopyFailureKeepsRunning()
    {
        m_sandbox->home.write(QStringLiteral("www/uploads/update.zip"), "PK\x03\x04");
        // A folder where the installed package should go: the copy cannot be saved.
        QDir(m_sandbox->home.path()).mkpath(QStringLiteral("uploads/Zelvo.zip"));
        const LogCapture quiet;
        QCOMPARE(body(QStringLiteral("firmware=update.zip")),
                 QByteArray("Failed to upgrade firmware, could not copy firmware file."));
        QTest::qWait(scaledMs(600));
        QCOMPARE(m_sandbox->lifecycle.quitCount, 0);
    }

    // A web page in a crew member's browser must not reset or restart the display.
    void refusedToWebPages_data()
    {
        // Any Origin header refuses, including "null" and a lower-case header name, as do
        // Sec-Fetch-Site cross-site and same-site. same-origin, none and no browser header at all
        // are allowed.
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<bool>("refused");
        QTest::newRow("an Origin") << QByteArray("Origin: http://example.com\r\n") << true;
        QTest::newRow("an Origin null") << QByteArray("origin: null\r\n") << true;
        QTest::newRow("cross-site") << QByteArray("Sec-Fetch-Site: cross-site\r\n") << true;
        QTest::newRow("same-site") << QByteArray("Sec-Fetch-Site: same-site\r\n") << true;
        QTest::newRow("same-origin") << QByteArray("Sec-Fetch-Site: same-origin\r\n") << false;
        QTest::newRow("typed into the address bar")
            << QByteArray("Sec-Fetch-Site: none\r\n") << false;
        QTest::newRow("curl") << QByteArray() << false;
    }
    void refusedToWebPages()
    {
        QFETCH(QByteArray, headers);
        QFETCH(bool, refused);
        // Preset "77" reveals whether resetdevice=runtime actually ran.
        m_sandbox->home.write(QStringLiteral("runtime"), "77");
        QSignalSpy boot(m_handler.get(), &WebRequestHandler::WRH_bootload);
        const LogCapture quiet;

        // Each guarded key either gets exactly kRefused or some other reply, as the row expects.
        for (const char *query : { "reset=1", "bootload=1", "qtlibrary=1", "resetdevice=runtime",
                                   "resetheadings=1", "firmware=x.zip" }) {
            const QByteArray reply = body(QString::fromLatin1(query), headers);
            QCOMPARE(reply == kRefused, refused);
        }
        // The other keys answer a web page as usual.
        QCOMPARE(body(QStringLiteral("version=1"), headers), QByteArray("1.22"));
        // Waits out the delayed quits before counting, so none lands in the next row.
        waitForTheDelayedKeys(refused);
        QCOMPARE(boot.count(), refused ? 0 : 1);
        QCOMPARE(m_sandbox->home.read(QStringLiteral("runtime")),
                 refused ? QByteArray("77") : QByteArray("0"));
        QCOMPARE(m_sandbox->lifecycle.quitCount, refused ? 0 : kQuitsOfTheGuardedKeys);
    }

    // "%" and two hexadecimal digits are a byte; any other "%" is itself.
    void percentDecoding_data()
    {
        // Checked through reload, whose reply echoes the decoded value.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("decoded");
        QTest::newRow("escapes") << "%41%62" << QByteArray("Ab");
        QTest::newRow("UTF-8 bytes, either case") << "%C3%a9" << QByteArray("\xc3\xa9");
        // "%zz" and a trailing "%4" lack two hexadecimal digits and stay literal.
        QTest::newRow("not hexadecimal") << "%zz%4" << QByteArray("%zz%4");
        QTest::newRow("a sign after the percent") << "50%+off" << QByteArray("50%+off");
        QTest::newRow("at the end") << "a%" << QByteArray("a%");
        QTest::newRow("one digit at the end") << "a%4" << QByteArray("a%4");
        QTest::newRow("two percents") << "%%" << QByteArray("%%");
        // The first "%" has no two hexadecimal digits after it and stays; "%41" then decodes to
        // "A".
        QTest::newRow("a percent before an escape") << "%%41" << QByteArray("%A");
        // "%25" becomes "%", and the "41" after it is not decoded a second time.
        QTest::newRow("decoded once") << "%2541" << QByteArray("%41");
    }
    void percentDecoding()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, decoded);
        QCOMPARE(body(QStringLiteral("reload=") + value), "Reloading " + decoded);
    }

    // A key that resets, restarts, installs or deletes runs only once every header line
    // has been read, however the peer cuts the request into segments.
    void guardedKeysReadTheWholeHeader_data()
    {
        // Each segment is sent on its own; "%1" in the first segment is replaced by the query
        // before sending.
        QTest::addColumn<QList<QByteArray>>("segments"); // %1 stands for the query
        QTest::addColumn<bool>("refused");
        // Request line and Host with no blank line, so the header is unfinished after the first
        // segment.
        const QByteArray head("GET /?%1 HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        QTest::newRow("Origin in the second segment")
            << QList<QByteArray> { head, "Origin: http://example.com\r\n\r\n" } << true;
        // The header here ends with a bare "\n" blank line rather than "\r\n".
        QTest::newRow("cross-site in the third")
            << QList<QByteArray> { head, "Accept: */*\r\n", "Sec-Fetch-Site: cross-site\r\n\n" }
            << true;
        QTest::newRow("a header line cut in two")
            << QList<QByteArray> { head + "Ori", "gin: null\r\n\r\n" } << true;
        // A 20000-byte line with no end reaches the header cap, and the request is refused rather
        // than waited on.
        QTest::newRow("no empty line within the cap")
            << QList<QByteArray> { head, "X-Fill: " + QByteArray(20000, 'x') } << true;
        QTest::newRow("no browser header: the empty line comes later")
            << QList<QByteArray> { head, "Accept: */*\r\n", "\r\n" } << false;
    }
    void guardedKeysReadTheWholeHeader()
    {
        QFETCH(QList<QByteArray>, segments);
        QFETCH(bool, refused);
        m_sandbox->home.write(QStringLiteral("runtime"), "77");
        QSignalSpy boot(m_handler.get(), &WebRequestHandler::WRH_bootload);
        const LogCapture quiet;

        for (const QString &query : kGuardedQueries) {
            QList<QByteArray> request = segments;
            // The query goes into the first segment only, on a fresh copy so that every key starts
            // from the row's segments.
            request.first().replace("%1", query.toUtf8());
            const HttpExchange reply
                = exchangeHttp(m_socket->serverPort(), request, scaledMs(5000), 100);
            QVERIFY(!reply.timedOut);
            QCOMPARE(reply.received == kStatusLine + kRefused, refused);
        }
        waitForTheDelayedKeys(refused);
        QCOMPARE(boot.count(), refused ? 0 : 1);
        QCOMPARE(m_sandbox->home.read(QStringLiteral("runtime")),
                 refused ? QByteArray("77") : QByteArray("0"));
        QCOMPARE(m_sandbox->lifecycle.quitCount, refused ? 0 : kQuitsOfTheGuardedKeys);
    }

    // The header is never finished. The server refuses once its idle deadline passes, and the
    // client waits 3 scaled seconds longer. runtime stays "77".
    void unfinishedHeaderIsRefusedAtTheDeadline()
    {
        m_sandbox->home.write(QStringLiteral("runtime"), "77");
        const LogCapture quiet;
        const HttpExchange reply = exchangeHttp(
            m_socket->serverPort(), "GET /?resetdevice=runtime HTTP/1.1\r\nHost: 127.0.0.1\r\n",
            WebSocket::kIdleTimeoutMs + scaledMs(3000));
        QVERIFY(!reply.timedOut);
        QCOMPARE(reply.received, kStatusLine + kRefused);
        QCOMPARE(m_sandbox->home.read(QStringLiteral("runtime")), QByteArray("77"));
    }

    // However often one request names the sensor's two readings, each is taken once; the
    // next request reads again.
    void sensorsAreReadOncePerRequest()
    {
        // A board in the sandbox home whose I2C sensor answers with fixed raw readings and records
        // each call.
        FakeBoard board(m_sandbox->home.path());
        board.i2c.setReadings(0x8000, 0x6000);
        Statistics statistics(nullptr);
        // Stops the Statistics object's own timer, so the only sensor reads counted are those the
        // requests cause.
        statistics.findChild<QTimer *>()->stop();
        WebRequestHandler handler(m_store.get(), m_counters.get(), nullptr, &statistics);
        WebSocket listener(&handler, 0);
        QVERIFY(listener.Start());

        // Every spelling that fits in the request cap: 896 members.
        QStringList members;
        // 640 of the 2048 spellings of "temperature" and all 256 of "humidity". All are distinct,
        // so the answer holds 896 members.
        for (int n = 0; n < 640; ++n)
            members
                << QStringLiteral("\"%1\":{}").arg(letterCase(QStringLiteral("temperature"), n));
        for (int n = 0; n < 256; ++n)
            members << QStringLiteral("\"%1\":{}").arg(letterCase(QStringLiteral("humidity"), n));
        const QString query = QStringLiteral("fieldjson={") + members.join(QLatin1Char(',')) + '}';

        const QJsonObject answer
            = QJsonDocument::fromJson(httpBody(listener.serverPort(), query)).object();
        QCOMPARE(answer.size(), members.size());
        // One request, however many names it holds, makes two sensor calls, one per reading.
        QCOMPARE(board.i2c.calls.size(), 2);
        for (const char *name : { "temperature", "TEMPERATure" })
            QCOMPARE(answer.value(name).toObject().value("da").toString(), QStringLiteral("21°C"));
        for (const char *name : { "humidity", "HUMIDITY" })
            QCOMPARE(answer.value(name).toObject().value("da").toString(), QStringLiteral("57%"));

        (void)httpBody(listener.serverPort(), query);
        // The second request reads again: two more calls, four in all.
        QCOMPARE(board.i2c.calls.size(), 4);
    }
};

QTEST_MAIN(TestWebRequests)
#include "tst_webrequests.moc"
