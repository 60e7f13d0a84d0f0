/*
 * Receives each display-network datagram, counts it, and checks its check bytes when the header
 * version is above 1. It then routes it by protocol class: Fastnet frames go to the owned
 * FastnetHandler, whose signals are forwarded unchanged, and native messages go to
 * HandleKVMessage. Rolling 60-second counts of all datagrams and of check-byte errors advance once
 * per second on a timer. A startup timer fires after one second, and its slot starts the status
 * timer.
 */
#include "network/ProtocolHandler.h"

#include "data/DataStore.h"
#include "network/DownloadServer.h"
#include "network/FastnetHandler.h"

#include <QTimer>

namespace {
constexpr int kDiagnosticsWindow = 60;
constexpr int kStartupDelayMs = 1000;
constexpr int kDiagnosticsIntervalMs = 1000;
// Frame bytes the port filter needs: byte 3 is the Fastnet command.
constexpr int kFastnetCommandOffset = 3;
constexpr quint8 kCommandLighting = 0xC9;
constexpr quint8 kCommandRemoteDisplay = 0xF7;
} // namespace

quint32 ProtocolHandler::g_KVPMessages_Rxd = 0;

void ProtocolHandler::DiagnosticVariable::updateRollingSum()
{
    // With window 60, the 61st call leaves 61 entries, so the oldest is subtracted and dropped and
    // sum again covers the last 60 completed seconds. With window 0, each value is added and
    // removed at once, so sum stays 0.
    history.append(current);
    sum += current;
    current = 0;
    while (history.size() > window)
        sum -= history.takeFirst();
}

ProtocolHandler::ProtocolHandler(DataStore *store, MulticastSender *sender)
    : QObject(nullptr)
    , m_store(store)
    , m_sender(sender)
{
    m_startupTimer = new QTimer(this);
    m_statusTimer = new QTimer(this);
    m_downloadServer = DownloadServer::configured(store->GetDownloadServer());
    m_diagnosticsTimer = new QTimer(this);

    m_fastnet = std::make_unique<FastnetHandler>(store);
    connect(m_fastnet.get(), &FastnetHandler::TriggerMOB, this, &ProtocolHandler::TriggerMOB);
    connect(m_fastnet.get(), &FastnetHandler::ClearMOB, this, &ProtocolHandler::ClearMOB);
    connect(m_fastnet.get(), &FastnetHandler::TriggerAlarm, this, &ProtocolHandler::TriggerAlarm);
    connect(m_fastnet.get(), &FastnetHandler::SilentAlarm, this, &ProtocolHandler::SilentAlarm);
    connect(m_fastnet.get(), &FastnetHandler::RecievedAck, this, &ProtocolHandler::RecievedAck);
    connect(m_fastnet.get(), &FastnetHandler::TimerValue, this, &ProtocolHandler::TimerValue);
    connect(m_fastnet.get(), &FastnetHandler::RemoteDisplay, this, &ProtocolHandler::RemoteDisplay);

    connect(m_startupTimer, &QTimer::timeout, this, &ProtocolHandler::TimerExpired);
    connect(m_statusTimer, &QTimer::timeout, this, &ProtocolHandler::StatusTimerExpired);
    connect(m_diagnosticsTimer, &QTimer::timeout, this, &ProtocolHandler::WriteDiagnostics);
    // The startup timer repeats; TimerExpired stops it on its first timeout.
    m_startupTimer->start(kStartupDelayMs);
    m_diagnosticsTimer->start(kDiagnosticsIntervalMs);
    m_packetErrors.window = kDiagnosticsWindow;
    m_totalPackets.window = kDiagnosticsWindow;
}

ProtocolHandler::~ProtocolHandler() = default;

bool ProtocolHandler::ValidateChecksum(const unsigned char *data, int length)
{
    if (!data || length < KVProtocol::cCheckBytes)
        return false;
    // x is the XOR of all bytes so far, and r is the XOR of every successive x. For example, the
    // bytes 01 02 give x=01, r=01, then x=03, r=02, so such a datagram must end with 03 02.
    quint8 x = 0;
    quint8 r = 0;
    for (int i = 0; i < length - KVProtocol::cCheckBytes; ++i) {
        x ^= data[i];
        r ^= x;
    }
    return data[length - 2] == x && data[length - 1] == r;
}

void ProtocolHandler::HandleMessage(QByteArray &datagram, unsigned int sourceAddress,
                                    unsigned short, unsigned short receivingPort)
{
    // Kept for the download handlers, which compare it with the download server's host while this
    // datagram is being handled.
    m_datagramSource = sourceAddress;
    ++m_totalPackets.current; // every datagram counts once, whatever becomes of it
    KV_Protocol_Header header;
    // A header that cannot be read is dropped after counting toward the total, but not as a packet
    // error.
    if (!KV_Protocol_Header::read(datagram, header))
        return;
    const auto *bytes = reinterpret_cast<const unsigned char *>(datagram.constData());
    const int received = int(datagram.size());
    // Version 1 datagrams carry no check bytes, so nothing is validated or stripped for them.
    const bool hasCheckBytes = header.version > 1;
    if (hasCheckBytes && !ValidateChecksum(bytes, received)) {
        ++m_packetErrors.current;
        return;
    }

    // Everything after the header up to the check bytes; the announced payload length is
    // never trusted beyond what arrived.
    const int arrived = received - KVProtocol::cHeaderSize - (hasCheckBytes ? KVProtocol::cCheckBytes : 0);
    const unsigned char *payload = bytes + KVProtocol::cHeaderSize;

    switch (header.protocolClass) {
    case KVProtocol::cClassFastnet: {
        // The port filter reads payload[3], so at least four payload bytes must have arrived.
        if (arrived <= kFastnetCommandOffset)
            return;
        // On the status and ack ports, only lighting and remote-display frames pass, and they are
        // not counted in g_KVPMessages_Rxd. Frames on any other port are counted.
        if (receivingPort == KVProtocol::cPortStatus || receivingPort == KVProtocol::cPortFastnetAck) {
            const quint8 command = payload[kFastnetCommandOffset];
            if (command != kCommandLighting && command != kCommandRemoteDisplay)
                return;
        } else {
            ++g_KVPMessages_Rxd;
        }
        // Only the low byte of the announced length is used, then it is cut to what arrived. For
        // example, announcing 300 (0x12C) with 100 bytes arrived gives 0x2C = 44.
        const int frameLength = qMin(int(header.payloadLength & 0xFF), arrived);
        deliverFastnetFrame(payload, uchar(frameLength), eSenderId(header.senderId),
                            header.senderInstance);
        break;
    }
    case KVProtocol::cClassNative: {
        // qMax keeps the view empty when arrived is negative. That happens when a datagram with
        // check bytes is no longer than the header.
        const int payloadLength = qMax(0, qMin(int(header.payloadLength), arrived));
        HandleKVMessage(header, QByteArrayView(payload, payloadLength));
        break;
    }
    default:
        break;
    }
}

void ProtocolHandler::deliverFastnetFrame(const quint8 *frame, uchar length, eSenderId senderId,
                                          uchar senderInstance)
{
    m_fastnet->HandleMessage(frame, length, senderId, senderInstance);
}

quint32 ProtocolHandler::GetNumberOfPacketErrors()
{
    // Covers completed seconds only; the count for the running second is not included.
    return m_packetErrors.sum;
}

quint32 ProtocolHandler::GetTotalNumberOfPackets()
{
    return m_totalPackets.sum;
}

void ProtocolHandler::WriteDiagnostics()
{
    m_packetErrors.updateRollingSum();
    m_totalPackets.updateRollingSum();
}
