#include "network/MulticastReader.h"

#include "network/ProtocolHandler.h"

#include <QDebug>
#include <QNetworkInterface>

MulticastReader::MulticastReader(ProtocolHandler *handler, DisplayNetworkSettings settings)
    : QObject(nullptr)
    , m_handler(handler)
    , m_group(settings.group)
    , m_settings(std::move(settings))
    , m_buffer(kLargestDatagram, Qt::Uninitialized)
{
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] { InitNetwork(m_port); });
}

MulticastReader::~MulticastReader() = default;

bool MulticastReader::InitNetwork(unsigned short port)
{
    m_port = port;
    if (m_joined)
        return true;

    const QList<InterfaceAddress> addresses = HostInterfaces::current().addresses();
    QHostAddress own;
    for (const InterfaceAddress &entry : addresses) {
        if (entry.isUp() && m_settings.contains(entry.ip)) {
            qInfo() << "MulticastReader:: Found address" << entry.ip.toString();
            own = entry.ip;
        }
    }
    if (own.isNull()) {
        qWarning("MulticastReader:: Could not find interface address");
        RetryInit();
        return false;
    }

    if (m_socket.state() == QAbstractSocket::UnconnectedState
        && !m_socket.bind(QHostAddress::AnyIPv4, port,
                          QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        qWarning("MulticastReader:: Failed to bind socket");
        RetryInit();
        return false;
    }

    for (const InterfaceAddress &entry : addresses) {
        const bool suitable = entry.isRunning()
                && ((entry.canMulticast() && !entry.isLoopback())
                    || (entry.isLoopback() && m_settings.allowsLoopback()));
        if (!suitable || entry.ip != own)
            continue;
        // An interface that has gone since the list was read must not turn into a join on
        // the default interface.
        const QNetworkInterface interface = QNetworkInterface::interfaceFromName(entry.name);
        if (!interface.isValid() || !m_socket.joinMulticastGroup(m_group, interface)) {
            qWarning() << "MulticastReader:: Failed to join multicast group" << m_group.toString()
                       << "on port" << port << "-"
                       << (interface.isValid() ? m_socket.errorString()
                                               : QStringLiteral("no interface ") + entry.name);
            RetryInit();
            return false;
        }
        m_joined = true;
        break;
    }

    if (!m_joined) {
        qWarning("MulticastReader:: No interface suitable for multicast");
        RetryInit();
        return false;
    }
    qInfo() << "MulticastReader:: Joined multicast group" << m_group.toString() << "on port" << port;
    connect(&m_socket, &QUdpSocket::readyRead, this, &MulticastReader::processPendingDatagrams,
            Qt::UniqueConnection);
    // Datagrams that arrived between the bind and the join are read now, and so is a notice
    // the socket gave while nothing listened (a retried join).
    QMetaObject::invokeMethod(this, &MulticastReader::processPendingDatagrams, Qt::QueuedConnection);
    return true;
}

void MulticastReader::RetryInit()
{
    if (m_retryCount > 2) {
        qWarning("MulticastReader unable to initialise");
        emit NetworkError();
        return;
    }
    ++m_retryCount;
    scheduleInit();
    qWarning().noquote() << QStringLiteral("Retrying in %1ms").arg(m_settings.retryDelayMs);
}

void MulticastReader::InterfaceUp()
{
    m_retryCount = 0;
    if (!m_joined)
        scheduleInit();
}

void MulticastReader::scheduleInit()
{
    m_retryTimer.start(m_settings.retryDelayMs);
}

void MulticastReader::processPendingDatagrams()
{
    // Read until a read finds the socket empty, even when this call was told of a datagram
    // that an earlier read has already taken. The socket switches its notifier off for
    // good at its next notice unless every notice is answered by a read, so a call that
    // returned without one would leave the reader deaf while datagrams pile up.
    QHostAddress sender;
    quint16 senderPort = 0;
    for (;;) {
        const qint64 size = m_socket.readDatagram(m_buffer.data(), m_buffer.size(), &sender,
                                                  &senderPort);
        if (size < 0)
            break;
        QByteArray datagram(m_buffer.constData(), size);
        m_handler->HandleMessage(datagram, sender.toIPv4Address(), senderPort, m_port);
    }
}
