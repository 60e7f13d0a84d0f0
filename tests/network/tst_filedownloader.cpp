#include "network/FileDownloader.h"
#include "tests/network/RequestHold.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TimeScale.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {
constexpr qint64 kCap = 1000;
const QString kFile = QStringLiteral("/uploads/f.bin");

// A download always ends in one of its signals, at the latest when its transfer time-out
// runs out: waiting longer than that cannot make a slow machine fail a test.
[[nodiscard]] bool reported(const FileDownloader &downloader,
                            int timeoutMs = FileDownloader::kDefaultTimeoutMs)
{
    QSignalSpy done(&downloader, &FileDownloader::downloaded);
    QSignalSpy failed(&downloader, &FileDownloader::downloadError);
    QEventLoop loop;
    QObject::connect(&downloader, &FileDownloader::downloaded, &loop, &QEventLoop::quit);
    QObject::connect(&downloader, &FileDownloader::downloadError, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs + 30000, &loop, &QEventLoop::quit);
    loop.exec();
    return done.count() + failed.count() > 0;
}
}

class TestFileDownloader : public QObject
{
    Q_OBJECT

private slots:
    void bodyArrivesWhole_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("announceLength");
        QTest::newRow("binary, announced") << QByteArray("\x00\x01PK\xff", 5) << true;
        QTest::newRow("exactly the cap") << QByteArray(kCap, 'x') << true;
        QTest::newRow("unannounced length") << QByteArray(kCap, 'y') << false;
        QTest::newRow("empty") << QByteArray() << true;
    }
    void bodyArrivesWhole()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, announceLength);
        LocalHttpServer server;
        server.serve(kFile, { 200, "application/zip", body, announceLength });

        FileDownloader downloader(server.url(kFile), nullptr, kCap);
        QSignalSpy done(&downloader, &FileDownloader::downloaded);
        QSignalSpy failed(&downloader, &FileDownloader::downloadError);
        QVERIFY(reported(downloader));

        QCOMPARE(failed.count(), 0);
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.first().first().toByteArray(), body);
        QCOMPARE(downloader.downloadedData(), body);
        // An answer ended by the close may bring Qt's second request for the same file
        // (answerEndedByCloseBeforeTheRequestIsOff); with its length announced, it is one.
        if (announceLength)
            QCOMPARE(server.requests(), QStringList { kFile });
        else
            QCOMPARE(server.requests().count(kFile), server.requests().size());
    }

    // A quick hub and a busy display: the whole answer, ended by the close, is in before
    // Qt's network thread has returned from sending the request. Qt 6.4 then takes the
    // close for a connection lost before the answer, reads the answer all the same, and
    // sends the GET once more on a new connection, whose answer it drops. The display
    // stays with the first answer: one report, the file once, also after the second
    // answer has come in.
    void answerEndedByCloseBeforeTheRequestIsOff()
    {
        const QByteArray body(kCap, 'e');
        LocalHttpServer server;
        server.serve(kFile, { 200, "application/zip", body, false });
        RequestHold hold;

        FileDownloader downloader(server.url(kFile), nullptr, kCap);
        QSignalSpy done(&downloader, &FileDownloader::downloaded);
        QSignalSpy failed(&downloader, &FileDownloader::downloadError);
        QVERIFY(reported(downloader));
        QVERIFY2(hold.held() > 0,
                 "the request was not held: the hold no longer reaches Qt's writes");
        QTRY_VERIFY2_WITH_TIMEOUT(server.requests().size() == 2,
                                  "Qt did not send the GET again: if its HTTP channel no "
                                  "longer does, require one request in bodyArrivesWhole and "
                                  "drop this wait",
                                  60000);
        QTRY_COMPARE_WITH_TIMEOUT(hold.held(), 2, 60000);

        QCOMPARE(failed.count(), 0);
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.first().first().toByteArray(), body);
        QCOMPARE(downloader.downloadedData(), body);
    }

    void failuresEndInOneError_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("announceLength");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("tooLarge");
        QTest::newRow("not found") << 404 << QByteArray("gone") << true << false << false;
        QTest::newRow("server error") << 500 << QByteArray() << true << false << false;
        QTest::newRow("announced too large")
            << 200 << QByteArray(kCap + 1, 'z') << true << false << true;
        QTest::newRow("streams too much")
            << 200 << QByteArray(64 * kCap, 'z') << false << false << true;
        QTest::newRow("never answers") << 200 << QByteArray() << true << true << false;
    }
    void failuresEndInOneError()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, announceLength);
        QFETCH(bool, silent);
        QFETCH(bool, tooLarge);
        LocalHttpServer server;
        server.serve(QStringLiteral("/x"), { status, "text/plain", body, announceLength, silent });
        LogCapture log;
        // Only the silent server waits out the time-out; a short one for the others could
        // run out on a busy machine before their answer is read.
        const int timeoutMs = silent ? 300 : FileDownloader::kDefaultTimeoutMs;

        FileDownloader downloader(server.url(QStringLiteral("/x")), nullptr, kCap, timeoutMs);
        QSignalSpy done(&downloader, &FileDownloader::downloaded);
        QSignalSpy failed(&downloader, &FileDownloader::downloadError);
        QVERIFY(reported(downloader, timeoutMs));
        QTest::qWait(scaledMs(20));

        QCOMPARE(failed.count(), 1);
        QVERIFY(failed.first().first().value<QNetworkReply::NetworkError>()
                != QNetworkReply::NoError);
        QCOMPARE(done.count(), 0);
        QVERIFY(downloader.downloadedData().isEmpty());
        QCOMPARE(log.texts(QtWarningMsg).size(), tooLarge ? 1 : 0);
    }

    void emptyAddressFails()
    {
        FileDownloader downloader(QUrl(), nullptr, kCap);
        QSignalSpy done(&downloader, &FileDownloader::downloaded);
        QSignalSpy failed(&downloader, &FileDownloader::downloadError);
        QVERIFY(reported(downloader));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(done.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestFileDownloader)
#include "tst_filedownloader.moc"
