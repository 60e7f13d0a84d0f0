/*
 * Each send appends a copy of the bytes and the port to its list, or counts a status message, and
 * always reports success, so nothing reaches the network.
 */
#include "tests/support/RecordingSender.h"

RecordingSender::RecordingSender(DataStore *store, Statistics *statistics)
    : MulticastSender(store, statistics)
{
}

bool RecordingSender::SendFastnetMessage(QByteArray &frame, unsigned short port)
{
    fastnet.append({ frame, port });
    return true;
}

bool RecordingSender::SendServiceMessage(QByteArray &payload, unsigned short port)
{
    services.append({ payload, port });
    return true;
}

bool RecordingSender::SendStatusMessage()
{
    ++statusMessages;
    return true;
}
