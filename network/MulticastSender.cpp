/*
 * Owns the display's sending socket. InitSocket finds the host address inside the configured
 * display subnet, stores it and its last octet as the instance in the data store, binds to it and
 * sends the registration. Until the bind succeeds, the send methods log a warning and return
 * false; after it, every datagram goes to the multicast group through write. sendWithHeader wraps
 * payloads in a header built by ProtocolCompiler, and OnBytesWritten adds each written datagram to
 * the static tally.
 */
#include "network/MulticastSender.h"

#include "data/DataStore.h"
#include "network/KVProtocol.h"
#include "network/ProtocolCompiler.h"

#include <QDebug>

// Shared by every sender and incremented once per bytesWritten notice.
quint32 MulticastSender::g_KVPMessages_Sent = 0;

MulticastSender::MulticastSender(DataStore *store, Statistics *statistics,
                                 DisplayNetworkSettings settings)
    : QObject(nullptr)
    , m_group(settings.group)
    , m_compiler(std::make_unique<ProtocolCompiler>(store, statistics))
    , m_store(store)
    , m_settings(std::move(settings))
{
    connect(&m_socket, &QUdpSocket::bytesWritten, this, &MulticastSender::OnBytesWritten);
    m_retryTimer.setSingleShot(true);
    // The timer can fire after a bind made through another call, so the bound flag is checked
    // again.
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        if (!m_bound)
            InitSocket();
    });
}

MulticastSender::~MulticastSender() = default;

bool MulticastSender::InitSocket()
{
    if (m_bound)
        return true;

    QHostAddress own;
    // The first up address inside the subnet wins, and the loop stops there.
    for (const InterfaceAddress &entry : HostInterfaces::current().addresses()) {
        if (entry.isUp() && m_settings.contains(entry.ip)) {
            own = entry.ip;
            break;
        }
    }

    if (own.isNull()) {
        qWarning("MulticastSender: No interface for subnet.");
        // Counts 0, 1 and 2 each schedule one retry, so at most three retries follow the first
        // try; after that, only InterfaceUp resets the count and starts them again.
        if (m_retryCount <= 2) {
            qInfo().noquote() << QStringLiteral("Retrying in %1ms (%2)")
                                         .arg(m_settings.retryDelayMs)
                                         .arg(m_retryCount);
            ++m_retryCount;
            scheduleInit();
        }
        return m_bound;
    }

    m_ownAddress = own.toString();
    m_store->SetIPAddress(m_ownAddress);
    bool numeric = false;
    // The instance is the last dotted section, so an address ending in .23 gives 23; a non-numeric
    // section gives 0.
    const uint host = m_ownAddress.section(QLatin1Char('.'), -1).toUInt(&numeric);
    m_store->SetInstance(numeric ? quint16(host) : 0);

    // Port 0 lets the system pick the source port. A failed bind schedules no retry here.
    if (!m_socket.bind(own, 0, QUdpSocket::ShareAddress)) {
        qWarning("MulticastSender: Unable to bind socket.");
        return m_bound;
    }
    m_bound = true;
    qInfo().noquote() << QStringLiteral("Transmitting on ") + m_ownAddress + QStringLiteral(".");
    // The registration goes out only after the bind, since SendServiceMessage refuses while
    // unbound.
    SendRegistration();
    return m_bound;
}

void MulticastSender::InterfaceUp()
{
    m_retryCount = 0;
    if (!m_bound)
        scheduleInit();
}

void MulticastSender::scheduleInit()
{
    m_retryTimer.start(m_settings.retryDelayMs);
}

bool MulticastSender::SendMessage(QByteArray &datagram, unsigned short port)
{
    if (!m_bound) {
        qWarning("MulticastSender: Unable to send message (no socket).");
        return false;
    }
    return write(datagram, port);
}

bool MulticastSender::SendServiceMessage(QByteArray &payload, unsigned short port)
{
    return sendWithHeader(KVProtocol::cClassNative, SENDER_ID_DISPLAY, KVProtocol::cTypeService,
                          0, payload, port,
                          "MulticastSender: Unable to send service message (no socket).");
}

bool MulticastSender::SendFastnetMessage(QByteArray &frame, unsigned short port)
{
    return sendWithHeader(KVProtocol::cClassFastnet, SENDER_ID_DISPLAY, KVProtocol::cTypeData, 0,
                          frame, port,
                          "MulticastSender: Unable to send fastnet message (no socket).");
}

bool MulticastSender::sendWithHeader(unsigned char protocolClass, unsigned char senderId,
                                     unsigned char type, unsigned char subtype,
                                     QByteArray &payload, unsigned short port,
                                     const char *notBoundWarning)
{
    if (!m_bound) {
        qWarning("%s", notBoundWarning);
        return false;
    }
    // Room for the header and the whole payload, so that AddData never writes past it.
    QByteArray datagram(KVProtocol::cHeaderSize + payload.size(), '\0');
    auto *header = reinterpret_cast<unsigned char *>(datagram.data());
    // The header gets record count 1 and the payload length. AddData then returns the datagram's
    // final size, and 0 means it refused the payload.
    m_compiler->BuildHeader(protocolClass, header, 1, quint16(payload.size()), senderId, type,
                            subtype);
    const int size = m_compiler->AddData(header, payload);
    if (size == 0) {
        qWarning() << "MulticastSender: Payload refused, not sent. Bytes:" << payload.size();
        return false;
    }
    // The datagram is cut to the size AddData reports.
    datagram.truncate(size);
    return write(datagram, port);
}

bool MulticastSender::write(const QByteArray &datagram, unsigned short port)
{
    // writeDatagram returns -1 on failure; any other count is treated as success.
    const qint64 written = m_socket.writeDatagram(datagram, m_group, port);
    if (written < 0) {
        qWarning() << "UDP send error" << m_socket.error();
        return false;
    }
    return true;
}

void MulticastSender::OnBytesWritten()
{
    ++g_KVPMessages_Sent;
}
