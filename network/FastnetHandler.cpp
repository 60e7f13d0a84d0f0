#include "network/FastnetHandler.h"

#include "data/DataStore.h"

FastnetHandler::FastnetHandler(DataStore *store)
    : m_store(store)
{
}

void FastnetHandler::HandleMessage(const quint8 *, uchar, eSenderId, uchar)
{
    // Frame decoding is not built yet.
}
