/*
 * Tests how ProtocolHandler acts on update and splash requests: building the download address from
 * the request text, checking the sender against the configured download server, and storing or
 * refusing what a local HTTP server returns. request() wraps a service number and text in an
 * 'A'/'S' datagram and feeds it to the handler; FileDownloader children then fetch the file and
 * are deleted once done. init() writes the server's address into config.ini before the DataStore
 * is built, so the store reads it, and then clears the log and quit count left over from that
 * start. Results are read from the warnings captured, the files under the temporary home, the
 * reload signal and the quit count.
 */
#include "data/DataStore.h"
#include "network/DownloadServer.h"
#include "network/FileDownloader.h"
#include "network/ProtocolHandler.h"
#include "tests/network/DatagramBuilder.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/StoreSandbox.h"
#include "tests/support/TimeScale.h"

#include <QBuffer>
#include <QImage>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

// Update and splash requests from the hub, served by a local HTTP server.

namespace {

// Zero means no address yet: request() swaps it for the local server's IPv4 address, which only
// exists once the server has started.
constexpr quint32 kFromHub = 0; // the address the hub's server listens on, once it does
constexpr quint32 kStranger = 0x7F000002;
constexpr quint8 kServiceUpdate = 17;
constexpr quint8 kServiceSplash = 19;

// Relative paths under the temporary home where the splash image and the update package end up.
const QString kSplash = QStringLiteral("images/splash");
const QString kPackage = QStringLiteral("uploads/Zelvo.zip");
// Prefix shared by download failures; downloadErrors() counts the warnings that begin with it.
const QString kDownloadError = QStringLiteral("ProtocolHandler:: Error downloading file: ");

QByteArray png()
{
    // A real 4x3 PNG, so the handler's image check accepts it.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

QByteArray zip()
{
    // The four-byte ZIP signature followed by filler; the refusal row "package without ZIP
    // signature" shows the handler checks this signature.
    return QByteArray("PK\x03\x04", 4) + QByteArray(200, 'z');
}

} // namespace

class TestDownloads : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StoreSandbox> m_sandbox;
    TempHome *m_home = nullptr;
    RecordingLifecycle *m_lifecycle = nullptr;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<DataStore> m_store;
    std::unique_ptr<ProtocolHandler> m_handler;

    void request(quint8 service, const QByteArray &text, quint32 from = kFromHub)
    {
        DatagramBytes::Fields f;
        f.protocolClass = 'A';
        f.type = 'S';
        f.subtype = service;
        QByteArray datagram = DatagramBytes::make(f, text);
        // The service number goes in the subtype field, and every request arrives on port 2050
        // from source port 5000.
        m_handler->HandleMessage(datagram, from == kFromHub ? m_server->ipv4() : from, 5000, 2050);
    }
    // Waits until every downloader has reported and been released: a download on Qt's
    // network thread, then the saving of its file, which the trace slows.
    [[nodiscard]] bool settled() const
    {
        return QTest::qWaitFor(
            [this] {
                // Runs the deferred deletes posted by deleteLater, so a finished downloader
                // disappears from the child list while the wait goes on.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return m_handler->findChildren<FileDownloader *>().isEmpty();
            },
            scaledMs(5000));
    }
    [[nodiscard]] int downloadErrors() const
    {
        int n = 0;
        for (const QString &text : m_log->texts(QtWarningMsg))
            n += text.startsWith(kDownloadError) ? 1 : 0;
        return n;
    }

private slots:
    void init()
    {
        m_sandbox = std::make_unique<StoreSandbox>();
        m_home = &m_sandbox->home;
        m_lifecycle = &m_sandbox->lifecycle;
        m_server = std::make_unique<LocalHttpServer>();
        {
            // The settings object goes out of scope before the store is built, so the value is
            // written to the file first.
            QSettings settings(m_home->file(QStringLiteral("config.ini")), QSettings::IniFormat);
            settings.setValue(QStringLiteral("Download Server"), m_server->hostAndPort());
        }
        m_log = std::make_unique<LogCapture>();
        m_store = std::make_unique<DataStore>();
        m_handler = std::make_unique<ProtocolHandler>(m_store.get(), nullptr);
        // What the store says and does on its first start is not what is tested here.
        m_log->clear();
        // Reset because the store's start may already have requested a quit.
        m_lifecycle->quitCount = 0;
    }
    void cleanup()
    {
        // Torn down in reverse order, so the handler and store go before the server and the
        // temporary home they use.
        m_handler.reset();
        m_store.reset();
        m_log.reset();
        m_server.reset();
        m_sandbox.reset();
    }

    void downloadAddress_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("url"); // empty: no address
        QTest::newRow("file name") << QByteArray("{SP~boat.png}") << "/uploads/boat.png";
        // Only the value after '~' counts: the key is ignored, and the space becomes %20 in the
        // encoded address.
        QTest::newRow("key not looked at") << QByteArray("{??~a b.png}") << "/uploads/a%20b.png";
        // No value, or more than one, gives an empty URL.
        QTest::newRow("no value") << QByteArray("{UP}") << "";
        QTest::newRow("three parts") << QByteArray("{UP~a~b}") << "";
    }
    void downloadAddress()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, url);
        const QUrl address = m_handler->GetDownloadURL(text);
        QCOMPARE(address.toString(QUrl::FullyEncoded),
                 url.isEmpty() ? QString() : m_server->url(url).toString(QUrl::FullyEncoded));
    }

    void serverSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("warned");
        QTest::newRow("address") << "10.1.2.3" << false;
        QTest::newRow("address and port") << "10.1.2.3:8080" << false;
        QTest::newRow("host name") << "hub.local" << true;
        QTest::newRow("host name and port") << "hub.local:8080" << true;
    }
    void serverSetting()
    {
        QFETCH(QString, setting);
        QFETCH(bool, warned);
        // The handler and store are dropped first so the next store reads the setting this row
        // writes.
        m_handler.reset();
        m_store.reset();
        {
            QSettings settings(m_home->file(QStringLiteral("config.ini")), QSettings::IniFormat);
            settings.setValue(QStringLiteral("Download Server"), setting);
        }
        m_store = std::make_unique<DataStore>();
        m_log->clear();
        // The setting is handed back exactly as written, host names included.
        QCOMPARE(DownloadServer::configured(m_store->GetDownloadServer()), setting);
        QCOMPARE(m_log->texts(QtWarningMsg).size(), warned ? 1 : 0);
        // A host name gives a single warning, while a bare address or an address with a port gives
        // none.
        if (warned)
            QVERIFY(m_log->texts(QtWarningMsg).first().contains("Only an IPv4 address"));
        QCOMPARE(DownloadServer::isServerHost(setting, 0x0A010203), !warned);
    }

    void splashImageStoredAsItCame()
    {
        QVERIFY(m_home->write(kSplash, "old"));
        const QByteArray image = png();
        m_server->serve(QStringLiteral("/uploads/boat.png"), { 200, "image/png", image });
        QSignalSpy reload(m_handler.get(), &ProtocolHandler::PH_ReloadScreensaverImage);

        request(kServiceSplash, "{SP~boat.png}");

        // The reload signal comes once the file is saved, and settled() then waits for the
        // downloader itself to go.
        QVERIFY(reload.wait(scaledMs(5000)));
        QVERIFY(settled());
        QCOMPARE(reload.count(), 1);
        // The bytes are kept as served, not re-encoded.
        QCOMPARE(m_home->read(kSplash), image);
        QCOMPARE(m_server->requests(), QStringList { "/uploads/boat.png" });
        QVERIFY(m_log->texts(QtWarningMsg).isEmpty());
    }

    void textPageIsNoImage()
    {
        QVERIFY(m_home->write(kSplash, "old"));
        m_server->serve(QStringLiteral("/uploads/boat.png"),
                        { 200, "text/html", "<html><body>Not here</body></html>" });
        QSignalSpy reload(m_handler.get(), &ProtocolHandler::PH_ReloadScreensaverImage);

        request(kServiceSplash, "{SP~boat.png}");

        // A 200 reply that does not decode as an image gives this warning, and the old splash
        // stays in place.
        QTRY_COMPARE(m_log->texts(QtWarningMsg),
                     QStringList { "ProtocolHandler:: Downloaded Image is invalid." });
        QVERIFY(settled());
        QCOMPARE(reload.count(), 0);
        QCOMPARE(m_home->read(kSplash), QByteArray("old"));
    }

    void packageStoredThenTheProgramQuitsOnce()
    {
        const QByteArray package = zip();
        m_server->serve(QStringLiteral("/uploads/package.zip"),
                        { 200, "application/zip", package });
        m_server->serve(QStringLiteral("/uploads/other.zip"),
                        { 200, "application/zip", zip() + "x" });

        request(kServiceUpdate, "{UP~package.zip}");
        // A valid package is saved and then the program is asked to quit once.
        QTRY_COMPARE(m_lifecycle->quitCount, 1);
        QVERIFY(settled());
        QCOMPARE(m_home->read(kPackage), package);
        QVERIFY(m_log->texts(QtInfoMsg).contains(
            "Display reset to perform installation of new firmware."));

        // The program is on its way out: a later package changes nothing.
        request(kServiceUpdate, "{UP~other.zip}");
        // The second package is still downloaded, which the server's two requests show, yet it is
        // neither saved nor followed by a second quit.
        QTRY_COMPARE(m_server->requests().size(), 2);
        QVERIFY(settled());
        QCOMPARE(m_lifecycle->quitCount, 1);
        QCOMPARE(m_home->read(kPackage), package);
    }

    void refusedDownloadsLeaveTheOldFiles_data()
    {
        QTest::addColumn<quint8>("service");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("served"); // null: nothing served under /uploads/f
        QTest::addColumn<quint32>("from");
        QTest::addColumn<QString>("warning");
        QTest::newRow("package without ZIP signature")
            << kServiceUpdate << QByteArray("{UP~f}") << QByteArray("MZ not a zip") << kFromHub
            << "ProtocolHandler:: Downloaded update is not a ZIP package.";
        QTest::newRow("update without a file name")
            << kServiceUpdate << QByteArray("{UP}") << QByteArray() << kFromHub
            << kDownloadError + "QNetworkReply::ProtocolUnknownError";
        QTest::newRow("update with two values")
            << kServiceUpdate << QByteArray("{UP~a~b}") << QByteArray() << kFromHub
            << kDownloadError + "QNetworkReply::ProtocolUnknownError";
        QTest::newRow("file missing on the server")
            << kServiceSplash << QByteArray("{SP~f}") << QByteArray() << kFromHub
            << kDownloadError + "QNetworkReply::ContentNotFoundError";
        // One byte over 8 MiB makes the downloader abort; its warning holds the address in place
        // of %1.
        QTest::newRow("image over the cap")
            << kServiceSplash << QByteArray("{SP~f}") << QByteArray(8 * 1024 * 1024 + 1, 'i')
            << kFromHub << "FileDownloader:: Download larger than 8388608 bytes, aborted: \"%1\"";
        QTest::newRow("update from another host")
            << kServiceUpdate << QByteArray("{UP~f}") << zip() << kStranger
            << "ProtocolHandler:: Ignored update request from \"127.0.0.2\" (not the download "
               "server)";
        QTest::newRow("splash from another host")
            << kServiceSplash << QByteArray("{SP~f}") << png() << kStranger
            << "ProtocolHandler:: Ignored splash request from \"127.0.0.2\" (not the download "
               "server)";
    }
    void refusedDownloadsLeaveTheOldFiles()
    {
        QFETCH(quint8, service);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, served);
        QFETCH(quint32, from);
        QFETCH(QString, warning);
        QVERIFY(m_home->write(kSplash, "old image"));
        QVERIFY(m_home->write(kPackage, "old package"));
        // A null value serves nothing, so a request for /uploads/f gets a not-found reply.
        if (!served.isNull())
            m_server->serve(QStringLiteral("/uploads/f"),
                            { 200, "application/octet-stream", served });
        QSignalSpy reload(m_handler.get(), &ProtocolHandler::PH_ReloadScreensaverImage);

        request(service, text, from);

        QTRY_VERIFY(!m_log->texts(QtWarningMsg).isEmpty());
        QVERIFY(settled());
        QCOMPARE(m_log->texts(QtWarningMsg).first(),
                 warning.arg(m_server->url(QStringLiteral("/uploads/f")).toString()));
        // A refused request may log the generic download error once at most, alongside the warning
        // checked above.
        QVERIFY(downloadErrors() <= 1);
        if (from == kStranger)
            QVERIFY(m_server->requests().isEmpty());
        QCOMPARE(reload.count(), 0);
        QCOMPARE(m_lifecycle->quitCount, 0);
        // Whatever the cause of refusal, both old files must stay as they were.
        QCOMPARE(m_home->read(kSplash), QByteArray("old image"));
        QCOMPARE(m_home->read(kPackage), QByteArray("old package"));
    }

    void failedWriteLeavesTheOldFiles()
    {
        QVERIFY(m_home->write(kSplash, "old image"));
        QVERIFY(m_home->write(kPackage, "old package"));
        m_server->serve(QStringLiteral("/uploads/p.zip"), { 200, "application/zip", zip() });
        m_server->serve(QStringLiteral("/uploads/i.png"), { 200, "image/png", png() });
        QSignalSpy reload(m_handler.get(), &ProtocolHandler::PH_ReloadScreensaverImage);
        {
            // Files are capped at 16 bytes inside this scope, so both downloads fail on writing;
            // the cap ends with the scope.
            FileSizeLimit tiny(16);
            request(kServiceUpdate, "{UP~p.zip}");
            request(kServiceSplash, "{SP~i.png}");
            QTRY_COMPARE(m_log->texts(QtWarningMsg).size(), 2);
            QVERIFY(settled());
        }
        const QStringList warnings = m_log->texts(QtWarningMsg);
        QVERIFY(warnings.contains("ProtocolHandler:: Could not open update file for writing."));
        QVERIFY(warnings.contains("ProtocolHandler:: Could not write splash image."));
        QCOMPARE(m_lifecycle->quitCount, 0);
        // The screensaver is told to reload all the same, and shows the old image.
        QCOMPARE(reload.count(), 1);
        QCOMPARE(m_home->read(kSplash), QByteArray("old image"));
        QCOMPARE(m_home->read(kPackage), QByteArray("old package"));
    }
};

QTEST_GUILESS_MAIN(TestDownloads)
#include "tst_downloads.moc"
