/*
 * Builds this display's outgoing Fastnet frames and passes them to the MulticastSender. frame()
 * lays down the five-byte header (destination, this node, length, command, checksum), and the body
 * that follows usually starts with a sequence byte from nextSequence(). send() transmits each
 * frame once. When an acknowledgement is wanted, it also keeps the frame in m_pending, keyed by
 * that sequence byte. The 300 ms timer then resends every pending frame until HandleAck() removes
 * it. Lighting frames are not acknowledged; they are sent twice instead, 50 ms apart.
 */
#include "network/FastnetCompiler.h"

#include "network/FastNetUtils.h"
#include "network/KVProtocol.h"
#include "network/MulticastSender.h"

#include <QDebug>

namespace {

constexpr int kResendIntervalMs = 300;
constexpr int kLightingRepeatMs = 50;

constexpr unsigned char kToAll = 0xFF;
constexpr unsigned char kToAlarmNodes = 0xFE;
constexpr unsigned char kRaceTimerNode = 0x05;
constexpr unsigned short kRaceTimerChannel = 117;
constexpr unsigned char kTimerValueFormat = 0x31;

constexpr unsigned char kCommandMOB = 0x04;
constexpr unsigned char kCommandLighting = 0xC9;
constexpr unsigned char kCommandTimerStart = 0xCC;
constexpr unsigned char kCommandTimerRequest = 0xD0;
constexpr unsigned char kCommandTimerValue = 0xD4;
constexpr unsigned char kCommandTimerSync = 0xDA;
constexpr unsigned char kCommandTimerStop = 0xDB;
constexpr unsigned char kCommandTimerFreeze = 0xDC;
constexpr unsigned char kCommandSilenceAlarm = 0xE7;
constexpr unsigned char kCommandRemoteStart = 0xF6;
constexpr unsigned char kCommandRemoteSet = 0xF7;
constexpr unsigned char kCommandRemoteEnd = 0xF8;

constexpr unsigned char kMOBTrigger = 1;
constexpr unsigned char kMOBSilence = 2;
constexpr unsigned char kMOBClear = 3;

constexpr int kCommandOffset = 3;
constexpr int kSequenceOffset = 5;

bool isManOverboard(const QByteArray &frame)
{
    // The command byte is read only when the frame is long enough to hold it.
    return frame.size() > kCommandOffset && uchar(frame.at(kCommandOffset)) == kCommandMOB;
}

// A label character as the remote display shows it: upper case, one byte, 0 when the
// character has no one-byte form.
char labelByte(QChar c)
{
    // A character whose upper-case code is below 256 is sent as that Latin-1 byte: 'é' becomes
    // 'É', 0xC9. '€' (0x20AC) becomes 0.
    const char16_t upper = c.toUpper().unicode();
    return upper < 256 ? char(upper) : '\0';
}

} // namespace

FastnetCompiler::FastnetCompiler(MulticastSender *sender, QObject *parent)
    : QObject(parent)
    , m_resendTimer(this)
    , m_sender(sender)
{
    // The timer is only configured here; keepUntilAcknowledged() starts it once there is something
    // to resend.
    m_resendTimer.setInterval(kResendIntervalMs);
    connect(&m_resendTimer, &QTimer::timeout, this, &FastnetCompiler::ResendMessage);
}

QByteArray FastnetCompiler::frame(unsigned char to, unsigned char length, unsigned char command,
                                  const QByteArray &body)
{
    // The checksum is computed over these four bytes. CalculateHeaderChecksum counts the absent
    // fifth byte as 0. Example: 0xFF + 0x6F + 0x02 + 0x04 = 372, which is 116 modulo 256, so the
    // checksum is 140 and the five bytes sum to 512, or 0 modulo 256.
    const QList<uchar> head { to, FastNetUtils::FASTNET_NODE_ME, length, command };
    QByteArray bytes;
    bytes.reserve(FastNetUtils::FASTNET_HEADER_SIZE + body.size());
    for (uchar b : head)
        bytes += char(b);
    bytes += char(FastNetUtils::CalculateHeaderChecksum(head));
    bytes += body;
    return bytes;
}

void FastnetCompiler::send(const QByteArray &bytes, unsigned short port, bool needsAck)
{
    // The sender is handed its own copy, so the frame kept for resending is the one that was
    // built, whatever the sender does with its argument.
    QByteArray copy = bytes;
    m_sender->SendFastnetMessage(copy, port);
    if (needsAck)
        keepUntilAcknowledged(bytes);
}

void FastnetCompiler::keepUntilAcknowledged(const QByteArray &bytes)
{
    // When the list is full, the oldest frame that is not man overboard is dropped. If every entry
    // is man overboard, nothing is dropped and the list grows past kMaxPending.
    if (m_pending.size() >= kMaxPending) {
        // Never a man-overboard frame: those repeat until the bus has heard them.
        for (qsizetype i = 0; i < m_pending.size(); ++i) {
            if (!isManOverboard(m_pending.at(i).second)) {
                qWarning() << "FastnetCompiler:: Too many unacknowledged commands, dropped"
                           << "sequence" << m_pending.at(i).first << "command" << Qt::hex
                           << uchar(m_pending.at(i).second.at(kCommandOffset));
                m_pending.removeAt(i);
                break;
            }
        }
    }
    // The sequence byte sits at index 5, the first body byte, in every acknowledged frame built
    // here. Starting an active QTimer restarts it, so the next resend comes 300 ms after the
    // newest pending frame.
    m_pending.append({ uchar(bytes.at(kSequenceOffset)), bytes });
    m_resendTimer.start();
}

void FastnetCompiler::sendMOB(unsigned char action)
{
    QByteArray body;
    // Body: sequence, then the action (1 trigger, 2 silence, 3 clear). The length byte is 2.
    body += char(nextSequence());
    body += char(action);
    send(frame(kToAll, 2, kCommandMOB, body), KVProtocol::cPortFastnetAck, true);
}

void FastnetCompiler::TriggerMOB()
{
    sendMOB(kMOBTrigger);
}
void FastnetCompiler::SilenceMOB()
{
    sendMOB(kMOBSilence);
}
void FastnetCompiler::ClearMOB()
{
    sendMOB(kMOBClear);
}

void FastnetCompiler::SilenceAlarm(unsigned char channel)
{
    QByteArray body;
    body += char(nextSequence());
    body += char(channel);
    // Addressed to the alarm nodes (0xFE) rather than to everyone.
    send(frame(kToAlarmNodes, 2, kCommandSilenceAlarm, body), KVProtocol::cPortFastnetAck, true);
}

void FastnetCompiler::sendLighting(unsigned char level)
{
    const QByteArray bytes = frame(kToAll, 1, kCommandLighting, QByteArray(1, char(level)));
    send(bytes, KVProtocol::cPortFastnet, false);
    // The repeat captures the frame by value. With this object as context, Qt drops the call if
    // the compiler is destroyed first.
    QTimer::singleShot(kLightingRepeatMs, this,
                       [this, bytes] { send(bytes, KVProtocol::cPortFastnet, false); });
}

void FastnetCompiler::SendChannelPacket(fastnet_node_t to, unsigned short channel,
                                        unsigned char command, bool needsAck, unsigned short port,
                                        QList<unsigned char> data)
{
    QByteArray body;
    body += char(nextSequence());
    body += char(channel & 0xFF);
    for (unsigned char b : data)
        body += char(b);
    // Length is the data bytes plus the sequence and channel bytes. Only the channel's low byte is
    // sent, so channel 256 goes out as 0.
    send(frame(uchar(to & 0xFF), uchar(data.size() + 2), command, body), port, needsAck);
}

void FastnetCompiler::sendCalChangeAny(fastnet_node_t to, unsigned short channel,
                                       unsigned char command, unsigned char format, short value,
                                       bool needsAck, unsigned short port)
{
    // The value goes out big-endian as its 16-bit two's complement: -2 gives 0xFF, 0xFE.
    const auto bits = ushort(value);
    QByteArray body;
    body += char(nextSequence());
    body += char(channel & 0xFF);
    body += char(format);
    body += char(bits >> 8);
    body += char(bits & 0xFF);
    // The length byte counts five body bytes; the trailing 0 is sent all the same.
    body += '\0';
    send(frame(uchar(to & 0xFF), 5, command, body), port, needsAck);
}

void FastnetCompiler::requestTimer()
{
    SendChannelPacket(kRaceTimerNode, kRaceTimerChannel, kCommandTimerRequest, true,
                      KVProtocol::cPortFastnetAck, {});
}

void FastnetCompiler::SendTimerValue(unsigned short time)
{
    // The cast to short keeps the bit pattern, so 40000 is sent as 0x9C, 0x40.
    sendCalChangeAny(kRaceTimerNode, kRaceTimerChannel, kCommandTimerValue, kTimerValueFormat,
                     short(time), true, KVProtocol::cPortFastnetAck);
}

void FastnetCompiler::StartTimer()
{
    SendChannelPacket(kRaceTimerNode, kRaceTimerChannel, kCommandTimerStart, true,
                      KVProtocol::cPortFastnetAck, {});
}

void FastnetCompiler::StopTimer()
{
    SendChannelPacket(kRaceTimerNode, kRaceTimerChannel, kCommandTimerStop, true,
                      KVProtocol::cPortFastnetAck, {});
}

void FastnetCompiler::SyncTimer()
{
    SendChannelPacket(kRaceTimerNode, kRaceTimerChannel, kCommandTimerSync, true,
                      KVProtocol::cPortFastnetAck, {});
}

void FastnetCompiler::FreezeTimer()
{
    SendChannelPacket(kRaceTimerNode, kRaceTimerChannel, kCommandTimerFreeze, true,
                      KVProtocol::cPortFastnetAck, {});
}

void FastnetCompiler::RemoteDisplayStart(fastnet_node_t to, unsigned char page)
{
    // The page takes the channel's place.
    SendChannelPacket(to, page, kCommandRemoteStart, false, KVProtocol::cPortFastnet, {});
}

void FastnetCompiler::RemoteDisplaySet(fastnet_node_t to, unsigned char index,
                                       unsigned short origin, unsigned char channel, QString label)
{
    // With the cap of 251, the length byte (label plus sequence, index, channel and origin) is at
    // most 255.
    label.truncate(kMaxLabelLength);
    QByteArray body;
    body += char(nextSequence());
    body += char(index);
    body += char(channel);
    body += char(origin & 0xFF);
    // Each QChar becomes exactly one byte, so the body matches the length byte. Each half of a
    // surrogate pair becomes 0.
    for (QChar c : std::as_const(label))
        body += labelByte(c);
    send(frame(uchar(to & 0xFF), uchar(label.size() + 4), kCommandRemoteSet, body),
         KVProtocol::cPortFastnet, false);
}

void FastnetCompiler::RemoteDisplayEnd(fastnet_node_t to)
{
    // This frame is not acknowledged, so its sequence byte only advances the counter.
    send(frame(uchar(to & 0xFF), 1, kCommandRemoteEnd, QByteArray(1, char(nextSequence()))),
         KVProtocol::cPortFastnet, false);
}

void FastnetCompiler::HandleAck(unsigned char sequence)
{
    // Every entry with this sequence is removed. The counter wraps after 256 frames, so an old
    // frame that still has the same byte goes too. The timer stops only once nothing is pending.
    m_pending.removeIf([sequence](const auto &entry) { return entry.first == sequence; });
    if (m_pending.isEmpty())
        m_resendTimer.stop();
}

void FastnetCompiler::ResendMessage()
{
    // Every pending frame is resent on the acknowledgement port, whatever port it first went out
    // on.
    for (const auto &entry : std::as_const(m_pending)) {
        QByteArray bytes = entry.second;
        m_sender->SendFastnetMessage(bytes, KVProtocol::cPortFastnetAck);
    }
}
