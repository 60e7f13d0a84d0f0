#pragma once

#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

class DataStore;
class GraphDataStore;
class ProtocolHandler;
class Statistics;
class SensorReadings;

// The query keys of the HTTP control interface, in the order the handler enters them.
namespace Request {
inline const QString cReset = QStringLiteral("reset");
inline const QString cVersion = QStringLiteral("version");
inline const QString cLighting = QStringLiteral("lighting");
inline const QString cFirmware = QStringLiteral("firmware");
inline const QString cFields = QStringLiteral("fieldid");
inline const QString cJSONFields = QStringLiteral("fieldjson");
inline const QString cSplash = QStringLiteral("splash");
inline const QString cReload = QStringLiteral("reload");
inline const QString cPage = QStringLiteral("page");
inline const QString cHeadingReset = QStringLiteral("resetheadings");
inline const QString cBearingMode = QStringLiteral("bearingmode");
inline const QString cGraph = QStringLiteral("graph");
inline const QString cTest = QStringLiteral("testpage");
inline const QString cSource = QStringLiteral("qtlibrary");
inline const QString cResetDevice = QStringLiteral("resetdevice");
inline const QString cPICBootload = QStringLiteral("bootload");
// Read by "graph" beside its own key.
inline const QString cChannel = QStringLiteral("channel");
} // namespace Request

// Turns the query of one HTTP request into its reply body: splits it into key/value
// pairs, runs the handler of every known key and answers an error text when no key is
// known. Handlers read the store, the sensors, the datagram counters and the graph
// history directly; page, screensaver, test-page and boot-loader requests leave as
// signals that the start-up connects.
class WebRequestHandler : public QObject
{
    Q_OBJECT

public:
    using Pairs = QMap<QString, QString>;

    // Any of the services may be null; the keys that read it then answer as if it held
    // nothing.
    WebRequestHandler(DataStore *store, ProtocolHandler *protocol, GraphDataStore *graphs,
                      Statistics *statistics);

    // Appends the reply body of query to response and returns the length of response.
    // fromWebPage: the request came from a page in a browser (it carries an "Origin"
    // header or a cross-site "Sec-Fetch-Site"); the keys that reset, restart, install
    // or delete refuse it.
    virtual int HandleRequest(QString query, QString &response, bool fromWebPage = false);

    // Percent-decoded, lower-cased keys; a later pair replaces an earlier one.
    [[nodiscard]] static Pairs ParseQuery(const QString &query);
    // Whether the query holds a key that resets, restarts, installs or deletes: such a
    // request is refused to a web page, so its headers must all be seen first.
    [[nodiscard]] static bool RunsGuardedKey(const QString &query);

    // Each appends its text to response and returns the length of response.
    int RequestReset(Pairs &pairs, QString &response);
    int RequestVersion(Pairs &pairs, QString &response);
    int RequestLighting(Pairs &pairs, QString &response);
    int RequestFirmware(Pairs &pairs, QString &response);
    int RequestFields(Pairs &pairs, QString &response);
    int RequestJSONFields(Pairs &pairs, QString &response);
    int RequestSplash(Pairs &pairs, QString &response);
    int RequestReload(Pairs &pairs, QString &response);
    int RequestPage(Pairs &pairs, QString &response);
    int RequestHeadingReset(Pairs &pairs, QString &response);
    int RequestBearingMode(Pairs &pairs, QString &response);
    int RequestGraph(Pairs &pairs, QString &response);
    int toggelTestPage(Pairs &pairs, QString &response);
    int uploadSource(Pairs &pairs, QString &response);
    int resetDevice(Pairs &pairs, QString &response);
    int PICBootload(Pairs &pairs, QString &response);

signals:
    void Update(QString key);
    void WRH_ChangeToPage(int page);
    void WRH_ChangeToAdjacentPage(bool nextOrPrev);
    void WRH_ReloadScreensaverImage();
    void WRH_ToggleScreensaver(bool on);
    void WRH_ToggleTest(bool on);
    void WRH_bootload();

private:
    using Delegate = std::function<int(Pairs, QString &)>;

    void LoadDelegates();
    // The keys that reset, restart, install or delete answer a refusal to a web page.
    [[nodiscard]] bool refusedFromWebPage(const QString &key, QString &response) const;
    // The text of a channel, " OFF" for a number outside 1..256 (the store is not asked).
    [[nodiscard]] QString channelText(int channel) const;
    // The value of a channel, 0 for a number outside 1..256.
    [[nodiscard]] double channelValue(int channel) const;
    // The "da" text of one fieldjson member.
    [[nodiscard]] QString statusText(const QString &name, int channel,
                                     SensorReadings &readings) const;

    QMap<QString, Delegate> m_delegates;
    DataStore *m_store;
    GraphDataStore *m_graphs;
    ProtocolHandler *m_protocol;
    Statistics *m_statistics;
    // Set for the request being handled.
    bool m_fromWebPage = false;
};
