#pragma once

// A display-network sender that records what it is asked to send instead of sending it.

#include "network/MulticastSender.h"

#include <QList>

class RecordingSender : public MulticastSender
{
    Q_OBJECT

public:
    struct Sent
    {
        QByteArray bytes;
        unsigned short port;
    };

    explicit RecordingSender(DataStore *store = nullptr, Statistics *statistics = nullptr);

    bool SendFastnetMessage(QByteArray &frame, unsigned short port) override;
    bool SendServiceMessage(QByteArray &payload, unsigned short port) override;
    bool SendStatusMessage() override;

    QList<Sent> fastnet;
    QList<Sent> services;
    int statusMessages = 0;
};
