#pragma once

// Types that cross the network subsystem's edge.

#include <QMetaType>
#include <QString>

// Device type in the display-network datagram header.
enum eSenderId : quint32 {
    SENDER_ID_REMOTE_DATA = 14, // its data messages are accepted; it gets no serial request
    SENDER_ID_DISPLAY = 40,     // this display's type
    SENDER_ID_ALL = 255,        // addresses every device type
};

// A Fastnet node address in its low byte.
typedef quint16 fastnet_node_t;

// One remote display found on the network.
struct s_RemoteDisplay
{
    uchar node = 0;
    uchar page = 0;
    uchar channel = 0;
    eSenderId id = SENDER_ID_DISPLAY;
    uchar instance = 0;
    QString name;
};

Q_DECLARE_METATYPE(s_RemoteDisplay)
Q_DECLARE_METATYPE(eSenderId)
