// The downloads the hub can ask for are not built yet. These bodies keep the program
// whole until then.

#include "network/ProtocolHandler.h"

QUrl ProtocolHandler::GetDownloadURL(QByteArray)
{
    return {};
}

void ProtocolHandler::HandleUpdate(QByteArray) {}
void ProtocolHandler::HandleSplash(QByteArray) {}
void ProtocolHandler::downloadError(QNetworkReply::NetworkError) {}
