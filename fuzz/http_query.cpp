// The first read of an HTTP connection through the query cutter, the header check, the
// query parser and the handlers of every key, with a real data store in a temporary
// home; and the same bytes in three reads through the reader that holds back a request
// until its header block is whole. The request counts as coming from a web page, so the
// keys that reset, restart, install or delete only answer their refusal, whatever the
// input asks for.

#include "data/DataStore.h"
#include "fuzz/OffTheMachine.h"
#include "web/HttpRequestReader.h"
#include "web/WebRequestHandler.h"
#include "web/WebSocket.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

// The settings the keys change are written to "config.ini" at once, which takes the
// fuzzer most of its time; the values are kept in memory instead.
class InMemorySettingsStore final : public DataStore
{
public:
    void SetLightingLevel(unsigned char level, QString) override { lighting = level; }
    unsigned char GetLightingLevel() override { return lighting; }
    void SetBearingMode(bool magnetic) override { this->magnetic = magnetic; }
    bool GetIsBearingMagnetic() override { return magnetic; }

    unsigned char lighting = 0;
    bool magnetic = true;
};

struct RequestPath
{
    RequestPath()
    {
        qInstallMessageHandler(quiet);
        const InHome inHome(machine);
        store = new InMemorySettingsStore();
        handler = new WebRequestHandler(store, nullptr, nullptr, nullptr);
    }

    int argc = 1;
    char name[8] = "fuzzer";
    char *argv[2] = { name, nullptr };
    QCoreApplication app { argc, argv };
    OffTheMachine machine;
    DataStore *store = nullptr;
    WebRequestHandler *handler = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static RequestPath path;
    const QByteArray request(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString query = WebSocket::GetHTTPQuery(QString::fromUtf8(request));
    // The query lies within the request line.
    if (query.contains(QLatin1Char('\n')) || query.contains(QLatin1Char('\r'))
        || query.contains(QLatin1Char(' ')))
        std::abort();
    (void)WebSocket::IsFromWebPage(request);

    const WebRequestHandler::Pairs pairs = WebRequestHandler::ParseQuery(query);
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it) {
        if (it.key().isEmpty() || it.key() != it.key().toLower()
            || it.value().contains(QLatin1Char('&')))
            std::abort();
    }

    // Cut into three reads, the request is let through to a key that resets, restarts,
    // installs or deletes only with its whole header block read and no browser in it.
    HttpRequestReader reader(WebSocket::kMaxRequestBytes);
    const qsizetype third = request.size() / 3;
    for (const QByteArray &read :
         { request.first(third), request.sliced(third, third), request.sliced(2 * third) }) {
        if (reader.add(read))
            break;
    }
    reader.expire();
    if (reader.bytes().size() > WebSocket::kMaxRequestBytes)
        std::abort();
    if (!reader.fromWebPage() && WebRequestHandler::RunsGuardedKey(reader.query())
        && (!HttpRequestReader::hasHeaderBlock(reader.bytes())
            || WebSocket::IsFromWebPage(reader.bytes())))
        std::abort();

    const InHome inHome(path.machine);
    QString response;
    const int length = path.handler->HandleRequest(query, response, true);
    if (length != response.size())
        std::abort();
    return 0;
}
