/*
 * Watches the Linux routing netlink socket for link, IPv4 address and route changes, logs each
 * one, and emits InterfaceUp for every link message that reports the interface up. NetlinkThread
 * polls the socket with a 250 ms select so that an interruption request on its thread is noticed.
 * It reads one datagram at a time and passes it to HandleDatagram, which walks the packed messages
 * and their attributes by byte offsets. The name lookup is a parameter, so HandleDatagram can
 * parse any byte buffer. The descriptor constructor adopts an existing socket, and the destructor
 * closes whichever socket is held.
 */
#include "network/NetlinkReader.h"

#include "network/NetworkUtils.h"

#include <QDebug>
#include <QHostAddress>
#include <QThread>
#include <QtEndian>

#include <cerrno>
#include <cstring>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The subscription covers link, IPv4 address, IPv4 multicast-route and IPv4 route notifications.
constexpr unsigned kGroups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_MROUTE | RTMGRP_IPV4_ROUTE;
constexpr int kBufferSize = 8192;
// This timeout bounds how long the thread takes to notice an interruption request.
constexpr int kSelectTimeoutMs = 250;

// Offsets inside one message: the 16-byte netlink header, then the family header.
constexpr int kHeaderSize = 16;
// Link and address family headers both keep the interface index at byte 20; in route headers those
// bytes hold other fields.
constexpr int kIndexOffset = 20;
constexpr int kLinkFlagsOffset = 24;
// Attributes start where each family header ends: 32 for link, 24 for address and 28 for route
// messages.
constexpr int kLinkHeaderEnd = 32;
constexpr int kAddressHeaderEnd = 24;
constexpr int kRouteHeaderEnd = 28;

constexpr quint16 kAttrAddress = 1;   // IFA_ADDRESS, RTA_DST
constexpr quint16 kAttrLocal = 2;     // IFA_LOCAL, RTA_SRC
constexpr quint16 kAttrName = 3;      // IFLA_IFNAME, IFA_LABEL
constexpr quint16 kAttrOutIndex = 4;  // RTA_OIF

// Rounds up to the next multiple of 4, the netlink alignment: 5 becomes 8, and 8 stays 8.
int align4(int length)
{
    return (length + 3) & ~3;
}

quint32 readU32(const uchar *bytes)
{
    return qFromLittleEndian<quint32>(bytes); // the kernel writes in host order: little-endian here
}

struct Attribute
{
    quint16 type;
    QByteArrayView data;
};

// The attributes from offset to the end of the message; stops at the first malformed one.
QList<Attribute> attributes(QByteArrayView message, int offset)
{
    QList<Attribute> result;
    const auto *bytes = reinterpret_cast<const uchar *>(message.data());
    // Each attribute starts with a 2-byte length that counts its own 4-byte header, then a 2-byte
    // type. The next attribute begins at the length rounded up to 4. Example: a 7-byte attribute
    // carries 3 data bytes, and the next one starts 8 bytes later.
    while (offset + 4 <= message.size()) {
        const int length = qFromLittleEndian<quint16>(bytes + offset);
        const quint16 type = qFromLittleEndian<quint16>(bytes + offset + 2);
        // A length below the header size or past the message's end stops the walk, so each slice
        // stays inside the message.
        if (length < 4 || length > message.size() - offset)
            break;
        result.append({ type, message.sliced(offset + 4, length - 4) });
        offset += align4(length);
    }
    return result;
}

QString ipv4Text(QByteArrayView data)
{
    // Address attributes hold their four bytes in network order, hence the big-endian read.
    return QHostAddress(qFromBigEndian<quint32>(data.data())).toString();
}

QString nameAttribute(QByteArrayView message, int offset)
{
    for (const Attribute &attribute : attributes(message, offset)) {
        if (attribute.type == kAttrName)
            return QString::fromLocal8Bit(attribute.data.data(),
                                          qstrnlen(attribute.data.data(), uint(attribute.data.size())));
    }
    return {};
}

} // namespace

NetlinkReader::NetlinkReader()
{
    netlinkSocket = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    // Without a socket, netlinkSocket stays -1 and the loop in NetlinkThread ends at once.
    if (netlinkSocket < 0) {
        qWarning("Unable to create NETLINK socket.");
        netlinkSocket = -1;
        return;
    }
    sockaddr_nl address {};
    address.nl_family = AF_NETLINK;
    // A pid of 0 leaves the choice of port ID to the kernel.
    address.nl_pid = 0;
    address.nl_groups = kGroups;
    if (::bind(netlinkSocket, reinterpret_cast<sockaddr *>(&address), sizeof(address)) < 0) {
        qWarning() << "Unable to bind NETLINK socket." << errno;
        ::close(netlinkSocket);
        netlinkSocket = -1;
    }
}

// Adopts an existing descriptor; the destructor closes it.
NetlinkReader::NetlinkReader(int socketDescriptor)
    : netlinkSocket(socketDescriptor)
{
}

NetlinkReader::~NetlinkReader()
{
    if (netlinkSocket >= 0)
        ::close(netlinkSocket);
}

QString NetlinkReader::SystemInterfaceName(int index)
{
    char name[IF_NAMESIZE] = {};
    // An index of 0 or below is never looked up, and an unknown index also yields an empty name.
    if (index <= 0 || !if_indextoname(unsigned(index), name))
        return {};
    return QString::fromLocal8Bit(name);
}

NetlinkReader::Outcome NetlinkReader::HandleDatagram(QByteArrayView datagram,
                                                     const InterfaceNameLookup &nameOf)
{
    Outcome outcome;
    QString name; // a failed lookup keeps the name of the previous message
    int offset = 0;
    // One datagram can hold several messages. Each starts with a 4-byte total length and a 2-byte
    // type, and the next begins at that length rounded up to 4.
    while (datagram.size() - offset >= kHeaderSize) {
        const auto *bytes = reinterpret_cast<const uchar *>(datagram.data()) + offset;
        const int length = int(readU32(bytes));
        // A length shorter than a header or past the received bytes ends the walk, which also
        // keeps a zero length from looping forever.
        if (length < kHeaderSize || length > datagram.size() - offset)
            break;
        const QByteArrayView message = datagram.sliced(offset, length);
        const quint16 type = qFromLittleEndian<quint16>(bytes + 4);
        offset += align4(length);

        // The end marker of a dump returns at once with done set, and the thread stops reading
        // when it sees done.
        if (type == NLMSG_DONE) {
            outcome.done = true;
            return outcome;
        }
        if (type == NLMSG_ERROR) {
            qWarning() << "NETLINK message error" << strerror(errno);
            return outcome;
        }
        QString lookedUp;
        if (length >= kIndexOffset + 4) {
            lookedUp = nameOf(int(readU32(bytes + kIndexOffset)));
            if (!lookedUp.isEmpty())
                name = lookedUp;
        }

        switch (type) {
        case RTM_NEWLINK:
        case RTM_DELLINK: {
            if (length < kLinkHeaderEnd)
                break;
            if (lookedUp.isEmpty()) {
                // A deleted interface has no name left to look up; the message carries it.
                const QString carried = nameAttribute(message, kLinkHeaderEnd);
                if (!carried.isEmpty())
                    name = carried;
            }
            if (type == RTM_DELLINK) {
                qInfo("RTM_DELLINK on interface %s", qUtf8Printable(name));
                break;
            }
            // Every RTM_NEWLINK that carries IFF_UP counts, so repeated notices for an interface
            // already up each add one.
            const quint32 flags = readU32(bytes + kLinkFlagsOffset);
            qInfo().noquote() << QStringLiteral("Interface ") + name + QStringLiteral(": ")
                            + NetworkUtils::InterfaceFlagWords(flags);
            if (flags & IFF_UP)
                ++outcome.interfacesUp;
            break;
        }
        case RTM_NEWADDR:
        case RTM_DELADDR: {
            if (length < kAddressHeaderEnd)
                break;
            const char *change = type == RTM_NEWADDR ? "added to" : "removed from";
            // Both the address and the local attributes are logged, so one change can produce two
            // lines.
            for (const Attribute &attribute : attributes(message, kAddressHeaderEnd)) {
                if ((attribute.type == kAttrAddress || attribute.type == kAttrLocal)
                    && attribute.data.size() >= 4)
                    qInfo() << "Address" << ipv4Text(attribute.data) << change << "interface" << name;
            }
            break;
        }
        case RTM_NEWROUTE:
        case RTM_DELROUTE: {
            if (length < kRouteHeaderEnd)
                break;
            // The attributes are walked twice, first for the outgoing interface and then for the
            // addresses, so the name is known whatever order they arrive in.
            const QList<Attribute> routeAttributes = attributes(message, kRouteHeaderEnd);
            // A route names its interface in an attribute, not at the index position.
            QString routeInterface;
            for (const Attribute &attribute : routeAttributes) {
                if (attribute.type == kAttrOutIndex && attribute.data.size() >= 4)
                    routeInterface = nameOf(int(readU32(reinterpret_cast<const uchar *>(attribute.data.data()))));
            }
            const char *change = type == RTM_NEWROUTE ? "added to" : "removed from";
            for (const Attribute &attribute : routeAttributes) {
                if ((attribute.type == kAttrAddress || attribute.type == kAttrLocal)
                    && attribute.data.size() >= 4)
                    qInfo() << "Route" << ipv4Text(attribute.data) << change << "added on interface"
                            << routeInterface;
            }
            break;
        }
        default:
            qInfo("Unhandled netlink message %d", int(type));
            break;
        }
    }
    return outcome;
}

void NetlinkReader::NetlinkThread()
{
    // One 8192-byte buffer, described once by io, serves every read.
    QByteArray buffer(kBufferSize, Qt::Uninitialized);
    sockaddr_nl source {};
    iovec io { buffer.data(), size_t(buffer.size()) };
    while (netlinkSocket >= 0 && !QThread::currentThread()->isInterruptionRequested()) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(netlinkSocket, &readable);
        // The timeout is rebuilt on each pass because select on Linux may change it.
        timeval timeout { 0, kSelectTimeoutMs * 1000 };
        const int ready = ::select(netlinkSocket + 1, &readable, nullptr, nullptr, &timeout);
        if (ready < 0) {
            // A signal that interrupts select is not an error, so the loop waits again.
            if (errno == EINTR)
                continue;
            qWarning() << "NETLINK select error" << strerror(errno);
            ::shutdown(netlinkSocket, SHUT_RDWR);
            return;
        }
        if (ready == 0 || !FD_ISSET(netlinkSocket, &readable))
            continue;

        msghdr header {};
        header.msg_name = &source;
        header.msg_namelen = sizeof(source);
        header.msg_iov = &io;
        header.msg_iovlen = 1;
        // MSG_DONTWAIT keeps recvmsg from blocking, so the interruption check still comes round.
        const ssize_t received = ::recvmsg(netlinkSocket, &header, MSG_DONTWAIT);
        // A failed read of -1, or one shorter than a netlink header, is skipped.
        if (received < kHeaderSize)
            continue;
        // Only the kernel speaks on this socket; a message from another process is dropped.
        if (header.msg_namelen >= sizeof(sockaddr_nl) && source.nl_family == AF_NETLINK
            && source.nl_pid != 0)
            continue;

        const Outcome outcome = HandleDatagram(QByteArrayView(buffer.constData(), received),
                                               &NetlinkReader::SystemInterfaceName);
        // InterfaceUp is emitted once per up-link message, only after the whole datagram has been
        // handled.
        for (int i = 0; i < outcome.interfacesUp; ++i)
            emit InterfaceUp();
        // After a dump's end marker the thread stops for good, although the socket stays open.
        if (outcome.done)
            return;
    }
}
