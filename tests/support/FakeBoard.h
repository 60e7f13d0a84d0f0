#pragma once

// The board's sensors for tests: a fake sysfs tree (voltage and hardware-strap ADC
// inputs, CPU and PMIC temperatures) in a folder of the test's own, at the places that
// tools/device_inputs.txt gives their stand-ins, and a fake I2C bus
// whose humidity and temperature sensor answers with chosen raw readings. Both are in
// place for the fixture's lifetime; the environment and the real bus come back after.

#include "app/I2CTransfer.h"

#include <QByteArray>
#include <QList>
#include <QString>

class FakeI2CTransfer final : public I2CTransfer
{
public:
    struct Call
    {
        QString bus;
        quint16 address;
        QByteArray command;
        int waitMs;
        int replyLength;
    };

    FakeI2CTransfer();
    ~FakeI2CTransfer() override;
    Result exchange(const QString &bus, quint16 address, const QByteArray &command, int waitMs,
                    int replyLength) override;

    // The sensor's answer to every measurement: temperature high, low, CRC, humidity
    // high, low, CRC.
    void setReadings(quint16 rawHumidity, quint16 rawTemperature);

    QByteArray reply;
    Stage failAt = Stage::Done;
    QList<Call> calls;
};

class FakeBoard
{
public:
    // The sysfs files are made below folder (usually a TempHome's path); they start
    // missing, a stand-in's reading that is there already removed.
    explicit FakeBoard(const QString &folder);
    ~FakeBoard();
    FakeBoard(const FakeBoard &) = delete;
    FakeBoard &operator=(const FakeBoard &) = delete;

    // Each writes the file as the kernel shows it (the text and a line end); a file
    // never written is missing.
    void setVoltageRaw(const QByteArray &text);
    void setHardwareStrapRaw(const QByteArray &text);
    void setCpuMilliDegrees(const QByteArray &text);
    void setPmicMilliDegrees(const QByteArray &text);

    [[nodiscard]] QString i2cBus() const { return m_i2cBus; }

    FakeI2CTransfer i2c;

private:
    void writeFile(const char *envName, const QByteArray &text);

    QString m_folder;
    QString m_i2cBus;
    QList<QPair<QByteArray, QByteArray>> m_savedEnvironment; // name, previous value or null
};
