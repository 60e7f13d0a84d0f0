// WebRequestHandler: query parsing and dispatch.

#include "web/WebRequestHandler.h"

#include "data/DataStore.h"
#include "data/SharedTables.h"

#include <QByteArray>
#include <QDebug>
#include <QRegularExpression>

namespace {

const QString kUnrecognised = QStringLiteral("Error: Unrecognised Zelvo HTML Request<hr>");
const QString kRefused = QStringLiteral("Error: Request refused.");

// The keys that reset, restart, install or delete.
const QStringList kGuardedKeys { Request::cReset,  Request::cFirmware,    Request::cHeadingReset,
                                 Request::cSource, Request::cResetDevice, Request::cPICBootload };

// The value 0..15 of one hexadecimal digit in either case, or -1 for any other byte, so one call
// serves as both test and value.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "%" and two hexadecimal digits become that byte; any other "%" stays as it is.
QByteArray percentDecoded(const QByteArray &text)
{
    QByteArray decoded;
    decoded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The bound keeps both digit reads inside text, so a trailing "%" or "%4" is copied as it
        // stands. Example: "a%3Db" gives "a=b".
        if (text.at(i) == '%' && i + 2 < text.size() && hexDigit(text.at(i + 1)) >= 0
            && hexDigit(text.at(i + 2)) >= 0) {
            decoded.append(char(hexDigit(text.at(i + 1)) * 16 + hexDigit(text.at(i + 2))));
            i += 2;
        } else {
            decoded.append(text.at(i));
        }
    }
    return decoded;
}

} // namespace

WebRequestHandler::WebRequestHandler(DataStore *store, ProtocolHandler *protocol,
                                     GraphDataStore *graphs, Statistics *statistics)
    : m_store(store)
    , m_graphs(graphs)
    , m_protocol(protocol)
    , m_statistics(statistics)
{
    // Delegates are entered before any request can be handled, since HandleRequest finds its
    // handlers only in m_delegates.
    LoadDelegates();
    // With a store present, its channels are saved to the channels file at construction, and the
    // call's result is discarded.
    if (m_store)
        (void)m_store->SaveChannels(DataFiles::cChannels);
}

void WebRequestHandler::LoadDelegates()
{
    using Handler = int (WebRequestHandler::*)(Pairs &, QString &);
    // Wraps a member handler in a Delegate bound to this object and files it under key; a repeated
    // key replaces the earlier entry.
    const auto enter = [this](const QString &key, Handler handler) {
        // Each handler works on its own copy of the pairs.
        m_delegates.insert(key, [this, handler](Pairs pairs, QString &response) {
            // The lambda takes Pairs by value, so a handler that edits its pairs cannot change the
            // map HandleRequest is iterating.
            return (this->*handler)(pairs, response);
        });
    };
    enter(Request::cReset, &WebRequestHandler::RequestReset);
    enter(Request::cVersion, &WebRequestHandler::RequestVersion);
    enter(Request::cLighting, &WebRequestHandler::RequestLighting);
    enter(Request::cFirmware, &WebRequestHandler::RequestFirmware);
    enter(Request::cFields, &WebRequestHandler::RequestFields);
    enter(Request::cJSONFields, &WebRequestHandler::RequestJSONFields);
    enter(Request::cSplash, &WebRequestHandler::RequestSplash);
    enter(Request::cReload, &WebRequestHandler::RequestReload);
    enter(Request::cPage, &WebRequestHandler::RequestPage);
    enter(Request::cHeadingReset, &WebRequestHandler::RequestHeadingReset);
    enter(Request::cBearingMode, &WebRequestHandler::RequestBearingMode);
    enter(Request::cGraph, &WebRequestHandler::RequestGraph);
    enter(Request::cTest, &WebRequestHandler::toggelTestPage);
    enter(Request::cSource, &WebRequestHandler::uploadSource);
    enter(Request::cResetDevice, &WebRequestHandler::resetDevice);
    enter(Request::cPICBootload, &WebRequestHandler::PICBootload);
}

WebRequestHandler::Pairs WebRequestHandler::ParseQuery(const QString &query)
{
    // A key is word characters, "+" or "%", and its value runs to the next "&". Example:
    // "reset=1&page=2" yields reset→1 and page→2.
    static const QRegularExpression pair(QStringLiteral("([\\w+%]+)=([^&]*)"));

    // Decoding comes first: an encoded "&" or "=" separates like a plain one.
    const QString decoded = QString::fromUtf8(percentDecoded(query.toUtf8()));
    Pairs pairs;
    QRegularExpressionMatchIterator it = pair.globalMatch(decoded);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // Keys are lower-cased but values are kept as sent, so "PAGE=2" and "page=2" name the same
        // key and the later one wins.
        pairs.insert(match.captured(1).toLower(), match.captured(2));
    }
    return pairs;
}

bool WebRequestHandler::RunsGuardedKey(const QString &query)
{
    // Because it parses as HandleRequest does, an upper-case or percent-encoded guarded key is
    // still found.
    const Pairs pairs = ParseQuery(query);
    for (const QString &key : kGuardedKeys) {
        if (pairs.contains(key))
            return true;
    }
    return false;
}

int WebRequestHandler::HandleRequest(QString query, QString &response, bool fromWebPage)
{
    // The flag is set for the duration of this call only, so refusedFromWebPage sees the flag of
    // the request being dispatched.
    m_fromWebPage = fromWebPage;
    Pairs pairs = ParseQuery(query);
    int result = -1;
    // A fieldid query runs only RequestFields, and any other keys in it are ignored.
    if (pairs.contains(Request::cFields)) {
        result = RequestFields(pairs, response);
    } else {
        // Otherwise every key with a delegate runs, in the map's sorted key order, each appending
        // to response; result keeps the last return value.
        for (auto it = pairs.cbegin(); it != pairs.cend(); ++it) {
            const auto delegate = m_delegates.constFind(it.key());
            if (delegate != m_delegates.cend())
                result = (*delegate)(pairs, response);
        }
    }

    // Result is still -1 when no key had a delegate, so the error text is followed by the pairs as
    // received.
    if (result == -1) {
        response += kUnrecognised;
        qWarning("Unrecognised Zelvo HTML Request!");
        // The pairs are echoed into an HTML body: never as markup.
        for (auto it = pairs.cbegin(); it != pairs.cend(); ++it)
            response += QStringLiteral("<br>") + it.key().toHtmlEscaped() + QLatin1Char('=')
                + it.value().toHtmlEscaped();
        result = int(response.size());
    }
    m_fromWebPage = false;
    return result;
}

bool WebRequestHandler::refusedFromWebPage(const QString &key, QString &response) const
{
    // Outside a web-page request nothing is appended, and the caller may go ahead.
    if (!m_fromWebPage)
        return false;
    qWarning() << "WebRequestHandler:: Refused" << key << "from a web page";
    response += kRefused;
    return true;
}
