// The HTTP listener over real TCP on 127.0.0.1: the query it cuts out of a request, the
// fixed reply, and the limits that keep a misbehaving peer from holding it.

#include "tests/support/HttpExchange.h"
#include "tests/support/LogCapture.h"
#include "web/HttpRequestReader.h"
#include "web/WebRequestHandler.h"
#include "web/WebSocket.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Answers every query with the query itself between brackets, and records it.
class EchoHandler final : public WebRequestHandler
{
public:
    // Passes null for each of the four base arguments; the tests here drive the handler only
    // through HandleRequest.
    EchoHandler()
        : WebRequestHandler(nullptr, nullptr, nullptr, nullptr)
    {
    }
    // Appends rather than assigns, so text already in response stays ahead of the brackets, and
    // returns the new total length. For example, query "a=1" into an empty response gives "[a=1]"
    // and 5. Each call also records the query and its flag, so a test can check what reached the
    // handler and in what order.
    int HandleRequest(QString query, QString &response, bool fromWebPage) override
    {
        queries << query;
        webPage << fromWebPage;
        response += QLatin1Char('[') + query + QLatin1Char(']');
        return int(response.size());
    }
    // One entry per call, in arrival order. Tests compare the whole list to prove a request was
    // handled exactly once, or not at all.
    QStringList queries;
    // Runs parallel to queries and holds the fromWebPage flag of each call.
    QList<bool> webPage;
};

// Every reply the tests expect starts with this status line and a bare blank line, followed by the
// handler's body.
const QByteArray kStatusLine("HTTP/1.0 200 OK\n\n");

// A connection that stays open until the server closes it or the test ends, from the
// loopback address given.
std::unique_ptr<QTcpSocket> openConnection(quint16 port, const char *from = "127.0.0.1")
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->bind(QHostAddress(QString::fromLatin1(from)));
    socket->connectToHost(QHostAddress::LocalHost, port);
    return socket;
}

// A peer at 127.0.0.2 that opens connections as fast as it can, on a thread of its own,
// and holds each until the server drops it or 64 newer ones are open.
class ConnectionFlood
{
public:
    // The thread starts in the member initializer, so m_thread must stay the last member. m_stop
    // and m_opened are declared earlier and are therefore already initialized when run begins.
    explicit ConnectionFlood(quint16 port)
        : m_thread([this, port] { run(port); })
    {
    }
    // Raising the flag and joining keeps the thread from outliving the object. The loop sees the
    // flag on its next pass and then closes every descriptor it still holds.
    ~ConnectionFlood()
    {
        m_stop = true;
        m_thread.join();
    }
    // Reads an atomic, so the test thread may poll it while the flood runs.
    [[nodiscard]] int opened() const { return m_opened; }

private:
    // Non-blocking sockets make connect return at once, so the loop never waits for a handshake.
    // Its result is ignored because an in-progress connect is the normal outcome here.
    void run(quint16 port)
    {
        sockaddr_in server {};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sockaddr_in source {};
        source.sin_family = AF_INET;
        // The source port stays zero, so each bind gets an ephemeral port chosen by the kernel.
        source.sin_addr.s_addr = htonl(0x7f000002);
        std::vector<int> held;
        while (!m_stop) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            // Any failure to create a socket ends the flood; the descriptors still held are then
            // closed below.
            if (fd < 0)
                break;
            // Closed with a reset: thousands of connections in TIME_WAIT would hold their
            // ports for a minute, and another test's server could not listen on one.
            const linger reset { 1, 0 };
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            ::bind(fd, reinterpret_cast<sockaddr *>(&source), sizeof source);
            (void)::connect(fd, reinterpret_cast<sockaddr *>(&server), sizeof server);
            // Counted whether or not the server ever accepts it, so opened measures attempts, not
            // served connections.
            held.push_back(fd);
            ++m_opened;
            // Keeps a window of 64: after the 65th push the oldest is closed, leaving 64 held.
            if (held.size() > 64) {
                ::close(held.front());
                held.erase(held.begin());
            }
        }
        // These also close with the zero-linger reset set above, so none of them lingers in
        // TIME_WAIT.
        for (const int fd : held)
            ::close(fd);
    }

    // Written only by the destructor and read by the flood thread on each pass.
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_opened = 0;
    std::thread m_thread;
};

} // namespace

// init and cleanup give every test a fresh listener on a system-chosen port with a fresh
// EchoHandler, so no test sees another's queries or connections.
class TestWebSocket : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<EchoHandler> m_handler;
    std::unique_ptr<WebSocket> m_socket;

    // After Start with port 0 this reports the port actually bound.
    [[nodiscard]] quint16 port() const { return m_socket->serverPort(); }

private slots:
    void init()
    {
        m_handler = std::make_unique<EchoHandler>();
        // Port 0 asks the system for a free port, so runs in parallel do not collide.
        m_socket = std::make_unique<WebSocket>(m_handler.get(), 0);
        QVERIFY(m_socket->Start());
    }
    void cleanup()
    {
        // The socket goes first because it was given a raw pointer to the handler; the other order
        // would leave that pointer dangling while connections close.
        m_socket.reset();
        m_handler.reset();
    }

    // Each row is checked twice, once against the static parser and once over a real connection.
    void query_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("query");
        QTest::newRow("request line with headers")
            << QByteArray("GET /?page=next HTTP/1.0\r\nHost: x\r\n\r\n") << "page=next";
        QTest::newRow("no question mark") << QByteArray("GET /status HTTP/1.0\r\n\r\n") << "";
        QTest::newRow("a query in a header line is not the request's")
            << QByteArray("GET /status HTTP/1.0\r\nReferer: http://a/?page=next x\r\n\r\n") << "";
        QTest::newRow("later question marks belong to the query")
            << QByteArray("GET /?a=b?c HTTP/1.0\r\n\r\n") << "a=b?c";
        QTest::newRow("no version: the line end ends the query")
            << QByteArray("GET /?a=b\r\nHost: x\r\n\r\n") << "a=b";
        QTest::newRow("a bare LF ends the line") << QByteArray("GET /?a=b\nHost: x y\n\n") << "a=b";
        QTest::newRow("up to the end of the data") << QByteArray("GET /?a=b") << "a=b";
        QTest::newRow("empty query") << QByteArray("GET /? HTTP/1.0\r\n\r\n") << "";
        // Only the first '?' matters; nothing before it is checked as a method or path.
        QTest::newRow("any method, any text") << QByteArray("xyz?k=v") << "k=v";
    }
    void query()
    {
        QFETCH(QByteArray, request);
        QFETCH(QString, query);
        // The static parser is run on the decoded text first, then the same bytes go over TCP, so
        // both paths must agree on the query.
        QCOMPARE(WebSocket::GetHTTPQuery(QString::fromUtf8(request)), query);

        const HttpExchange reply = exchangeHttp(port(), request);
        QVERIFY(!reply.timedOut);
        // For example, the "empty query" row expects "HTTP/1.0 200 OK\n\n[]".
        QCOMPARE(reply.received, kStatusLine + '[' + query.toUtf8() + ']');
    }

    // The rows show that header names match in any case and values are trimmed. Only Origin or
    // Sec-Fetch-Site: cross-site mark a web page, and text after the blank line or inside the
    // request line is ignored.
    void webPageHeaders_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("fromWebPage");
        QTest::newRow("curl") << QByteArray("GET /?a=1 HTTP/1.0\r\nHost: x\r\n\r\n") << false;
        QTest::newRow("Origin") << QByteArray("GET /?a=1 HTTP/1.1\r\nORIGIN: http://a\r\n\r\n")
                                << true;
        QTest::newRow("cross-site")
            << QByteArray("GET /?a=1 HTTP/1.1\r\nsec-fetch-site:  cross-site \r\n\r\n") << true;
        QTest::newRow("same-origin")
            << QByteArray("GET /?a=1 HTTP/1.1\r\nSec-Fetch-Site: same-origin\r\n\r\n") << false;
        QTest::newRow("none") << QByteArray("GET /?a=1 HTTP/1.1\r\nSec-Fetch-Site: none\r\n\r\n")
                              << false;
        QTest::newRow("after the header, in the body")
            << QByteArray("POST /?a=1 HTTP/1.1\r\nHost: x\r\n\r\nOrigin: y\r\n") << false;
        QTest::newRow("the request line is no header")
            << QByteArray("GET /?Origin:x HTTP/1.0\r\n\r\n") << false;
    }
    void webPageHeaders()
    {
        QFETCH(QByteArray, request);
        QFETCH(bool, fromWebPage);
        // The static check must match what the handler is told for the same bytes on the wire.
        QCOMPARE(WebSocket::IsFromWebPage(request), fromWebPage);
        (void)exchangeHttp(port(), request);
        // Exactly one call reaches the handler, carrying the expected flag.
        QCOMPARE(m_handler->webPage, QList<bool> { fromWebPage });
    }

    void statusReasons()
    {
        QCOMPARE(WebSocket::GetHTTPStatus(200), QStringLiteral("OK"));
        // 205 is given the same reason phrase as 200.
        QCOMPARE(WebSocket::GetHTTPStatus(205), QStringLiteral("OK"));
        QCOMPARE(WebSocket::GetHTTPStatus(401), QStringLiteral("Unauthorized"));
        QCOMPARE(WebSocket::GetHTTPStatus(404), QStringLiteral("Not Found"));
        QCOMPARE(WebSocket::GetHTTPStatus(418), QStringLiteral("I'm a teapot"));
        QCOMPARE(WebSocket::GetHTTPStatus(500), QStringLiteral("Bad Request"));
    }

    // With a null handler the reply is the status line alone, with no body.
    void withoutHandlerTheBodyIsEmpty()
    {
        WebSocket bare(nullptr, 0);
        QVERIFY(bare.Start());
        QCOMPARE(exchangeHttp(bare.serverPort(), "GET /?version=1 HTTP/1.0\r\n\r\n").received,
                 kStatusLine);
    }

    // Starting an already started socket returns false and logs one warning naming the configured
    // port 0. The first listener keeps serving.
    void secondStartWarnsAndKeepsListening()
    {
        const LogCapture log;
        QVERIFY(!m_socket->Start());
        QCOMPARE(
            log.texts(QtWarningMsg),
            QStringList { QStringLiteral("\"WebSocket: Could not start TCP server on port 0\"") });
        QCOMPARE(exchangeHttp(port(), "GET /?a HTTP/1.0\r\n\r\n").received, kStatusLine + "[a]");
    }

    // A second WebSocket asked for the port the first already holds fails Start and logs exactly
    // one warning.
    void busyPortWarns()
    {
        const LogCapture log;
        WebSocket second(m_handler.get(), port());
        QVERIFY(!second.Start());
        QCOMPARE(log.texts(QtWarningMsg).size(), 1);
    }

    // One read, one reply: what arrives later is not waited for.
    void answeredFromTheFirstRead()
    {
        auto connection = openConnection(port());
        QVERIFY(connection->waitForConnected(2000));
        // Sent without a line end, so the header block never completes; the server answers anyway
        // from what its first read got.
        connection->write("GET /?page=1");
        QByteArray received;
        connect(connection.get(), &QTcpSocket::readyRead, this,
                [&] { received += connection->readAll(); });
        QTRY_COMPARE(received, kStatusLine + "[page=1]");
        // The rest arrives after the reply. The connection is closed and no second query reaches
        // the handler.
        connection->write("2 HTTP/1.0\r\n\r\n");
        QTRY_COMPARE(connection->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(m_handler->queries, QStringList { QStringLiteral("page=1") });
    }

    // A request far beyond the cap gets its whole reply: the rest of the request is read
    // and dropped, so the close does not reset the connection under the reply. The client
    // sends all before it reads, as curl does, on a thread of its own.
    void oversizedRequestIsAnswered()
    {
        // One MiB of 'a' lies far beyond WebSocket::kMaxRequestBytes.
        const QByteArray request
            = "GET /?a=1&x=" + QByteArray(1024 * 1024, 'a') + " HTTP/1.0\r\n\r\n";
        QByteArray received;
        qsizetype sent = 0;
        bool closedCleanly = false;
        std::atomic<bool> done = false;
        // Blocking calls run on their own thread because the main thread must keep spinning the
        // event loop, through QTRY_VERIFY_WITH_TIMEOUT, for the listener to answer.
        std::thread client([&, port = port()] {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in server {};
            server.sin_family = AF_INET;
            server.sin_port = htons(port);
            server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // Ten-second limits on each send and receive keep a stalled server from hanging this
            // thread past the 15 s wait below.
            const timeval limit { 10, 0 };
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
            if (::connect(fd, reinterpret_cast<sockaddr *>(&server), sizeof server) == 0) {
                while (sent < request.size()) {
                    const ssize_t n = ::send(fd, request.constData() + sent,
                                             size_t(request.size() - sent), MSG_NOSIGNAL);
                    // A failed send ends sending; the check of sent against the request size below
                    // reports it.
                    if (n <= 0)
                        break;
                    sent += n;
                }
                char buffer[4096];
                ssize_t n;
                while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
                    received.append(buffer, n);
                // A return of 0 means an orderly close. A reset or timeout returns -1 and leaves
                // closedCleanly false.
                closedCleanly = n == 0;
            }
            ::close(fd);
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
        // Joined only after done, so received, sent and closedCleanly are read once the thread has
        // stopped writing them.
        client.join();
        QCOMPARE(sent, request.size());
        QVERIFY(closedCleanly);
        // On failure, the first 40 bytes of the reply are printed.
        QVERIFY2(received.startsWith(kStatusLine + "[a=1&x=aaaa"), received.left(40).constData());
        QVERIFY(received.endsWith(']'));
    }

    // A block counts as whole once a line holding only whitespace is ended by LF. A trailing "\r"
    // without LF, or no empty line at all, leaves it incomplete.
    void headerBlock_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("whole");
        QTest::newRow("CR LF CR LF") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n") << true;
        QTest::newRow("bare LFs") << QByteArray("GET / HTTP/1.1\nHost: x\n\n") << true;
        QTest::newRow("request line alone") << QByteArray("GET /\r\n\r\n") << true;
        QTest::newRow("white space only") << QByteArray("GET /\r\nA: b\r\n \t\r\n") << true;
        QTest::newRow("header not ended") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n") << false;
        QTest::newRow("empty last line without LF") << QByteArray("GET /\r\nA: b\r\n\r") << false;
        QTest::newRow("request line not ended") << QByteArray("GET /?a=b") << false;
    }
    void headerBlock()
    {
        QFETCH(QByteArray, request);
        QFETCH(bool, whole);
        QCOMPARE(HttpRequestReader::hasHeaderBlock(request), whole);
    }

    // A 64 KiB query still yields one handler call, with a query no longer than the cap, and a
    // normal reply.
    void readIsCapped()
    {
        const QByteArray longQuery(64 * 1024, 'a');
        const HttpExchange reply = exchangeHttp(port(), "GET /?" + longQuery + " HTTP/1.0\r\n\r\n");
        QVERIFY(!reply.timedOut);
        QCOMPARE(m_handler->queries.size(), 1);
        QVERIFY(m_handler->queries.first().size() <= WebSocket::kMaxRequestBytes);
        QVERIFY(reply.received.startsWith(kStatusLine + "[aaaa"));
    }

    // Sixteen idle connections, eight from each of two addresses, take every place; the
    // seventeenth is closed unanswered, and a place that comes free is served again.
    void connectionLimit()
    {
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < WebSocket::kMaxConnections; ++i) {
            // Alternating addresses keep each below its per-peer share, eight of sixteen each, so
            // the total limit is what turns the next one away.
            idle.push_back(openConnection(port(), i % 2 ? "127.0.0.2" : "127.0.0.3"));
            QVERIFY(idle.back()->waitForConnected(2000));
        }
        // Accepting happens in the event loop, so the count is polled until all are in.
        QTRY_COMPARE(m_socket->openConnections(), WebSocket::kMaxConnections);

        // No timeout together with an empty reply means the server closed the connection without
        // writing anything.
        const HttpExchange refused = exchangeHttp(port(), "GET /?a=1 HTTP/1.0\r\n\r\n", 2000);
        QVERIFY(!refused.timedOut);
        QCOMPARE(refused.received, QByteArray());

        // Answering one held connection closes it and frees its place.
        idle.front()->write("GET /?b=2 HTTP/1.0\r\n\r\n");
        QTRY_COMPARE(idle.front()->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(m_socket->openConnections(), WebSocket::kMaxConnections - 1);
        QCOMPARE(exchangeHttp(port(), "GET /?c=3 HTTP/1.0\r\n\r\n").received,
                 kStatusLine + "[c=3]");
        // The refused "a=1" never reached the handler.
        QCOMPARE(m_handler->queries,
                 (QStringList { QStringLiteral("b=2"), QStringLiteral("c=3") }));
    }

    // One address holds at most half of the places: its next connection is closed
    // unanswered while another address is still served.
    void onePeerHoldsHalfThePlaces()
    {
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < WebSocket::kMaxConnectionsPerPeer; ++i) {
            idle.push_back(openConnection(port(), "127.0.0.2"));
            QVERIFY(idle.back()->waitForConnected(2000));
        }
        QTRY_COMPARE(m_socket->openConnections(), WebSocket::kMaxConnectionsPerPeer);
        // One more from the same address, beyond its share.
        auto refused = openConnection(port(), "127.0.0.2");
        QTRY_COMPARE(refused->state(), QAbstractSocket::UnconnectedState);
        // The refused connection was never counted.
        QCOMPARE(m_socket->openConnections(), WebSocket::kMaxConnectionsPerPeer);
        QCOMPARE(exchangeHttp(port(), "GET /?a=1 HTTP/1.0\r\n\r\n").received,
                 kStatusLine + "[a=1]");

        // Its places come back as it is answered.
        idle.front()->write("GET /?b=2 HTTP/1.0\r\n\r\n");
        QTRY_COMPARE(idle.front()->state(), QAbstractSocket::UnconnectedState);
        // Once a place has freed, the same address may connect again and stays connected at the
        // limit.
        auto again = openConnection(port(), "127.0.0.2");
        QVERIFY(again->waitForConnected(2000));
        QTRY_COMPARE(m_socket->openConnections(), WebSocket::kMaxConnectionsPerPeer);
        QCOMPARE(again->state(), QAbstractSocket::ConnectedState);
    }

    // While one address opens connections as fast as it can, another asking every 0.1 s
    // is answered at least eight times in ten, each without being turned away at the
    // door: a connection the kernel dropped at a full accept queue is sent again (after a
    // second), which the client's own TCP counters show however slow the machine is.
    void floodingPeerLeavesRoomForOthers()
    {
        int asked = 0;
        int answered = 0;
        int turnedAway = 0;
        {
            const ConnectionFlood flood(port());
            // Waits until the flood has opened more than twice the limit, so the listener is
            // already under pressure before any request is timed.
            QTRY_VERIFY(flood.opened() > 2 * WebSocket::kMaxConnections);
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 10000) {
                const HttpExchange reply
                    = exchangeHttp(port(), "GET /?a=1 HTTP/1.0\r\n\r\n", 30000);
                ++asked;
                turnedAway += reply.resent > 0 ? 1 : 0;
                // An answer counts only if it is exact and came without any resend.
                answered += reply.received == kStatusLine + "[a=1]" && reply.resent == 0 ? 1 : 0;
                QTest::qWait(100);
            }
            // Checks that the flood really ran hard; otherwise the ratio below proves nothing.
            // Leaving the scope then stops and joins the flood thread.
            QVERIFY2(flood.opened() > 10 * WebSocket::kMaxConnections,
                     qPrintable(QStringLiteral("the flood opened only %1").arg(flood.opened())));
        }
        QVERIFY2(answered * 10 >= asked * 8,
                 qPrintable(QStringLiteral("%1 of %2 answered, %3 sent again")
                                .arg(answered)
                                .arg(asked)
                                .arg(turnedAway)));
    }

    void idlePeerIsDropped()
    {
        auto connection = openConnection(port());
        QVERIFY(connection->waitForConnected(2000));
        QElapsedTimer clock;
        clock.start();
        // Three seconds of slack above the idle limit allow for a slow event loop.
        QTRY_COMPARE_WITH_TIMEOUT(connection->state(), QAbstractSocket::UnconnectedState,
                                  WebSocket::kIdleTimeoutMs + 3000);
        // A coarse timer of the event loop may fire up to 5 % early.
        QVERIFY2(clock.elapsed() >= WebSocket::kIdleTimeoutMs * 95 / 100 - 50,
                 qPrintable(QString::number(clock.elapsed())));
        // An idle peer is dropped without any call to the handler.
        QVERIFY(m_handler->queries.isEmpty());
        // Its place is released once the close is processed.
        QTRY_COMPARE(m_socket->openConnections(), 0);
    }

    void peers_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("loopback") << "127.0.0.1" << true;
        QTest::newRow("other loopback") << "127.3.2.1" << true;
        QTest::newRow("display subnet") << "172.16.39.7" << true;
        QTest::newRow("next subnet") << "172.17.0.1" << false;
        QTest::newRow("home network") << "192.168.1.20" << false;
        QTest::newRow("internet") << "8.8.8.8" << false;
    }
    void peers()
    {
        QFETCH(QString, peer);
        QFETCH(bool, allowed);
        QCOMPARE(WebSocket::IsAllowedPeer(DisplayNetworkSettings(), QHostAddress(peer)), allowed);
    }

    void portFromTheEnvironment()
    {
        qunsetenv("ZELVO_HTTP_PORT");
        // Unset means 8080. A valid value is used as given, and 70000, beyond the 16-bit port
        // range, falls back to 8080.
        QCOMPARE(WebSocket::configuredPort(), 8080);
        qputenv("ZELVO_HTTP_PORT", "18080");
        QCOMPARE(WebSocket::configuredPort(), 18080);
        qputenv("ZELVO_HTTP_PORT", "70000");
        QCOMPARE(WebSocket::configuredPort(), 8080);
        // Unset again so no later test inherits the variable.
        qunsetenv("ZELVO_HTTP_PORT");
    }
};

// Creates the application and runs each slot, wrapped in init and cleanup.
QTEST_MAIN(TestWebSocket)
#include "tst_websocket.moc"
