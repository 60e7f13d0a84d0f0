// ProtocolHandler: firmware packages and screensaver images the hub asks for.

#include "network/ProtocolHandler.h"

#include "data/Logger.h"
#include "data/SafeSave.h"
#include "data/Seams.h"
#include "network/DownloadServer.h"
#include "network/FileDownloader.h"
#include "network/ServiceText.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QImageReader>

namespace {

// A firmware package is a ZIP archive of some tens of MB; a screensaver fits the screen.
constexpr qint64 kMaxPackageBytes = 64 * 1024 * 1024;
constexpr qint64 kMaxImageBytes = 8 * 1024 * 1024;
// The four leading bytes of a ZIP local file header. installUpdate refuses any data that does not
// start with them.
const QByteArray kZipSignature("PK\x03\x04", 4);

QString updateFile()
{
    return Home::resolve(QStringLiteral("/opt/Zelvo/uploads/Zelvo.zip"));
}
QString splashFile()
{
    return Home::resolve(QStringLiteral("/opt/Zelvo/images/splash"));
}

bool saveReplacing(const QString &path, const QByteArray &bytes)
{
    // Creates the parent directory first so the write can succeed on a fresh system. Only an Ok
    // result from SafeSave counts as saved.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return SafeSave::write(path, bytes) == SafeSave::Result::Ok;
}

bool isImage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // Decodes the bytes as any image format Qt recognises in them. An empty or undecodable array
    // gives a null image, and so false.
    return !reader.read().isNull();
}

} // namespace

QUrl ProtocolHandler::GetDownloadURL(QByteArray payload)
{
    // Only the second of exactly two parts, the file name, enters the URL, under /uploads/ on the
    // configured server. Any other part count gives an empty QUrl.
    const QList<QByteArray> parts = ServiceText::parts(payload);
    if (parts.size() != 2)
        return {};
    return QUrl(QStringLiteral("http://") + m_downloadServer + QStringLiteral("/uploads/")
                    + QString::fromUtf8(parts.at(1)),
                QUrl::TolerantMode);
}

bool ProtocolHandler::isFromDownloadServer(const char *what) const
{
    if (DownloadServer::isServerHost(m_downloadServer, m_datagramSource))
        return true;
    qCWarning(lcDisplayNetwork) << "ProtocolHandler:: Ignored" << what << "request from"
                                << QHostAddress(m_datagramSource).toString()
                                << "(not the download server)";
    return false;
}

void ProtocolHandler::HandleUpdate(QByteArray payload)
{
    if (!isFromDownloadServer("update"))
        return;
    auto *downloader = new FileDownloader(GetDownloadURL(payload), this, kMaxPackageBytes);
    connect(downloader, &FileDownloader::downloadError, this, &ProtocolHandler::downloadError);
    // The downloader is the connection's context, so the connection ends with it. deleteLater lets
    // the current emission finish before the object is destroyed.
    connect(downloader, &FileDownloader::downloaded, downloader,
            [this, downloader](QByteArray data) {
                installUpdate(data);
                downloader->deleteLater();
            });
}

void ProtocolHandler::installUpdate(const QByteArray &data)
{
    // Once one package is stored the application is quitting, so any other download that finishes
    // in the meantime is ignored.
    if (m_updateInstalled) {
        qInfo("ProtocolHandler:: Update already stored, this one is ignored.");
        return;
    }
    if (!data.startsWith(kZipSignature)) {
        qWarning("ProtocolHandler:: Downloaded update is not a ZIP package.");
        return;
    }
    if (!saveReplacing(updateFile(), data)) {
        qWarning("ProtocolHandler:: Could not open update file for writing.");
        return;
    }
    m_updateInstalled = true;
    // Quits only after a successful save, so the stored package is on disk when the display
    // resets.
    AppLifecycle::quitBecause(
        QStringLiteral("Display reset to perform installation of new firmware."));
}

void ProtocolHandler::HandleSplash(QByteArray payload)
{
    if (!isFromDownloadServer("splash"))
        return;
    auto *downloader = new FileDownloader(GetDownloadURL(payload), this, kMaxImageBytes);
    connect(downloader, &FileDownloader::downloadError, this, &ProtocolHandler::downloadError);
    connect(downloader, &FileDownloader::downloaded, downloader,
            [this, downloader](QByteArray data) {
                storeSplash(data);
                downloader->deleteLater();
            });
}

void ProtocolHandler::storeSplash(const QByteArray &data)
{
    if (!isImage(data)) {
        qWarning("ProtocolHandler:: Downloaded Image is invalid.");
        return;
    }
    // The file as it came, not a re-encoding; on failure the old image stays.
    if (!saveReplacing(splashFile(), data))
        qWarning("ProtocolHandler:: Could not write splash image.");
    // Emitted even when the write failed, so the screensaver reloads whatever image is on disk.
    emit PH_ReloadScreensaverImage();
}

void ProtocolHandler::downloadError(QNetworkReply::NetworkError errorCode)
{
    qWarning().nospace() << "ProtocolHandler:: Error downloading file: " << errorCode;
    // sender() is the FileDownloader that emitted the error. When the slot is called directly it
    // is null, and nothing is deleted.
    if (QObject *downloader = sender())
        downloader->deleteLater();
}
