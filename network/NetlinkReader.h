#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <functional>

// Follows the kernel's link, address and route changes on a thread of its own, logs
// them, and reports every interface that is up.
class NetlinkReader : public QObject
{
    Q_OBJECT

public:
    // Opens and binds the route-netlink socket.
    NetlinkReader();
    // Reads from an already open datagram socket instead (taken over; closed with the
    // reader), so that tests can feed recorded kernel messages.
    explicit NetlinkReader(int socketDescriptor);
    ~NetlinkReader() override;

    struct Outcome
    {
        int interfacesUp = 0; // link messages with IFF_UP
        bool done = false;    // an NLMSG_DONE ended the walk
    };
    using InterfaceNameLookup = std::function<QString(int index)>;

    // Logs every message of one received datagram; bounded by the bytes received.
    [[nodiscard]] static Outcome HandleDatagram(QByteArrayView datagram,
                                                const InterfaceNameLookup &nameOf);
    // The system's name of an interface index, empty when there is none.
    [[nodiscard]] static QString SystemInterfaceName(int index);

signals:
    void InterfaceUp();
    void finished();

public slots:
    // The monitoring loop; runs until a select error, an NLMSG_DONE or an interruption
    // request on the thread.
    void NetlinkThread();

private:
    int netlinkSocket = -1;
};
