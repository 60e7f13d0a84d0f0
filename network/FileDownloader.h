#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QUrl>

// One HTTP GET, started at construction, that ends in exactly one of its two signals.
// A reply larger than maxBytes is aborted and reported as a download error, and a
// server that goes quiet for timeoutMs ends the download the same way, so that what
// the network sends can neither fill the memory nor keep the download alive forever.
class FileDownloader : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultTimeoutMs = 60000;

    FileDownloader(QUrl url, QObject *parent, qint64 maxBytes, int timeoutMs = kDefaultTimeoutMs);

    [[nodiscard]] QByteArray downloadedData() const { return m_DownloadedData; }

signals:
    void downloaded(QByteArray data);
    void downloadError(QNetworkReply::NetworkError errorCode);

public slots:
    void fileDownloaded(QNetworkReply *pReply);

private:
    void abortWhenTooLarge(QNetworkReply *reply, qint64 bytes);

    QNetworkAccessManager m_WebCtrl;
    QByteArray m_DownloadedData;
    const qint64 m_maxBytes;
    bool m_tooLarge = false;
};
