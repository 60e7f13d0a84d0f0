/*
 * Checks each accepted descriptor's peer address with the admit function; admitted ones go on to
 * QTcpServer, and the rest are closed before any socket object exists.
 */
#include "web/GatedTcpServer.h"

#include <sys/socket.h>
#include <unistd.h>

namespace {

QHostAddress peerOf(qintptr descriptor)
{
    sockaddr_storage peer {};
    socklen_t length = sizeof peer;
    // A failed lookup returns a null address, which the admit function still judges.
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return {};
    return QHostAddress(reinterpret_cast<const sockaddr *>(&peer));
}

} // namespace

GatedTcpServer::GatedTcpServer(Admits admits, QObject *parent)
    : QTcpServer(parent)
    , m_admits(std::move(admits))
{
}

void GatedTcpServer::incomingConnection(qintptr descriptor)
{
    if (m_admits(peerOf(descriptor)))
        QTcpServer::incomingConnection(descriptor);
    else
        ::close(int(descriptor));
}
