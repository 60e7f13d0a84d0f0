#pragma once

// One command-and-answer exchange with a device on an I2C bus, behind a small
// interface so that tests can stand in for the bus.

#include <QByteArray>
#include <QString>

class I2CTransfer
{
public:
    // The step at which an exchange stopped; Done when the whole answer arrived.
    enum class Stage { Done, Open, Address, Write, Read };

    struct Result
    {
        Stage failed = Stage::Done;
        QString error; // the system's text for the failure
        QByteArray reply; // replyLength bytes when failed is Done
    };

    virtual ~I2CTransfer() = default;

    // Opens bus, selects the slave address, writes command, waits waitMs (blocking)
    // and reads exactly replyLength bytes; the bus is closed again in every case.
    virtual Result exchange(const QString &bus, quint16 address, const QByteArray &command,
                            int waitMs, int replyLength)
        = 0;

    [[nodiscard]] static I2CTransfer &current();
    // Not owned; nullptr restores the kernel's I2C character device.
    static void install(I2CTransfer *transfer);
};
