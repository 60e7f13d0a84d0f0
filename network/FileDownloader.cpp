/*
 * Performs one GET and reports either the body or an error code, with the size capped at maxBytes.
 * Both reply signals and the finished handler feed abortWhenTooLarge. Its m_tooLarge flag makes
 * the abort and its warning happen once, and makes fileDownloaded report a cancel instead of data.
 */
#include "network/FileDownloader.h"

#include <QDebug>
#include <QNetworkRequest>

FileDownloader::FileDownloader(QUrl url, QObject *parent, qint64 maxBytes, int timeoutMs)
    : QObject(parent)
    , m_maxBytes(maxBytes)
{
    connect(&m_WebCtrl, &QNetworkAccessManager::finished, this, &FileDownloader::fileDownloaded);

    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = m_WebCtrl.get(request);
    // The announced length stops an oversize reply before its body; the running count
    // stops one that announces nothing or lies about it.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        abortWhenTooLarge(reply, reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, reply](qint64 received, qint64) { abortWhenTooLarge(reply, received); });
}

void FileDownloader::abortWhenTooLarge(QNetworkReply *reply, qint64 bytes)
{
    // A size equal to m_maxBytes still passes; one byte more aborts.
    if (m_tooLarge || bytes <= m_maxBytes)
        return;
    m_tooLarge = true;
    qWarning() << "FileDownloader:: Download larger than" << m_maxBytes
               << "bytes, aborted:" << reply->url().toString();
    reply->abort();
}

void FileDownloader::fileDownloaded(QNetworkReply *pReply)
{
    pReply->deleteLater();
    // This last check at the finish catches a body that grew past the cap without the earlier
    // signals reporting it.
    if (!m_tooLarge && pReply->bytesAvailable() > m_maxBytes)
        abortWhenTooLarge(pReply, pReply->bytesAvailable());
    if (m_tooLarge || pReply->error() != QNetworkReply::NoError) {
        emit downloadError(m_tooLarge ? QNetworkReply::OperationCanceledError : pReply->error());
        return;
    }
    m_DownloadedData = pReply->readAll();
    emit downloaded(m_DownloadedData);
}
