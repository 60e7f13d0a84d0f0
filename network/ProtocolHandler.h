#pragma once

#include "network/KVProtocol.h"
#include "network/NetworkTypes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class DataStore;
class FastnetHandler;
class MulticastSender;
class QTimer;

// The receive entry of the display network: checks every datagram, counts it, and
// hands Fastnet frames to the decoder and native messages to their handlers.
class ProtocolHandler : public QObject
{
    Q_OBJECT

public:
    // One rolling count over the last completed seconds.
    class DiagnosticVariable
    {
    public:
        // Closes the running second: its count joins the history, the oldest falls out.
        void updateRollingSum();

        int window = 0;
        quint32 current = 0;
        QList<quint32> history;
        quint32 sum = 0;
    };

    ProtocolHandler(DataStore *store, MulticastSender *sender);
    ~ProtocolHandler() override;

    // Every datagram read by a reader, with its sender and the port it arrived on.
    virtual void HandleMessage(QByteArray &datagram, unsigned int sourceAddress,
                               unsigned short sourcePort, unsigned short receivingPort);
    // Datagrams with bad check bytes, and all datagrams, in the last 60 completed seconds.
    [[nodiscard]] virtual quint32 GetNumberOfPacketErrors();
    [[nodiscard]] virtual quint32 GetTotalNumberOfPackets();

    // The check bytes over a whole datagram whose last two bytes they are.
    [[nodiscard]] static bool ValidateChecksum(const unsigned char *data, int length);

    // Native messages. payload is the announced payload cut to the bytes that arrived;
    // header keeps the announced length.
    virtual void HandleKVMessage(const KV_Protocol_Header &header, QByteArrayView payload);
    bool ProcessFieldData(int count, int length, unsigned char *payload, QList<Element> &out);
    void HandleFields(QList<Element> fields);
    void HandleToggleSplash(QByteArray payload);
    void HandleLighting(QByteArray payload);

    // Downloads requested by the network.
    [[nodiscard]] QUrl GetDownloadURL(QByteArray payload);
    void HandleUpdate(QByteArray payload);
    void HandleSplash(QByteArray payload);

    // Datagrams accepted for this display since the last status message.
    static quint32 g_KVPMessages_Rxd;

public slots:
    void downloadError(QNetworkReply::NetworkError errorCode);
    void TimerExpired();
    void StatusTimerExpired();
    void WriteDiagnostics();

signals:
    void PH_ReloadScreensaverImage();
    void PH_ToggleScreensaver(bool on);
    void TriggerMOB();
    void ClearMOB();
    void TriggerAlarm(int channel);
    void SilentAlarm();
    void TimerValue(unsigned short time);
    void RecievedAck(unsigned char sequence);
    void RemoteDisplay(s_RemoteDisplay display);
    void RemoteDisplaySerial(eSenderId id, unsigned char instance, QString serial);
    void contact_closure1(bool closed);
    void contact_closure2(bool closed);

protected:
    // An accepted Fastnet frame, cut to the bytes that arrived, goes to the decoder.
    virtual void deliverFastnetFrame(const quint8 *frame, uchar length, eSenderId senderId,
                                     uchar senderInstance);

private:
    // Downloads are obeyed only when the datagram came from the download server's host.
    [[nodiscard]] bool isFromDownloadServer(const char *what) const;
    void installUpdate(const QByteArray &data);
    void storeSplash(const QByteArray &data);

    DataStore *m_store;
    MulticastSender *m_sender;
    std::unique_ptr<FastnetHandler> m_fastnet;
    QTimer *m_startupTimer;
    QTimer *m_statusTimer;
    QString m_downloadServer;
    QTimer *m_diagnosticsTimer;
    quint32 m_datagramSource = 0; // IPv4 sender of the datagram being handled
    bool m_updateInstalled = false;
    DiagnosticVariable m_packetErrors;
    DiagnosticVariable m_totalPackets;
};
