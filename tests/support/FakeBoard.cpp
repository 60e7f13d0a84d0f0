#include "tests/support/FakeBoard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

struct SensorFile
{
    const char *envName;
    const char *relativePath;
};

constexpr SensorFile kFiles[] = {
    { "ZELVO_VOLTAGE_PATH", "sys/bus/iio/devices/iio:device0/in_voltage0_raw" },
    { "ZELVO_HARDWARE_VERSION_PATH", "sys/bus/iio/devices/iio:device0/in_voltage1_raw" },
    { "ZELVO_CPU_TEMP_PATH", "sys/class/hwmon/hwmon0/temp1_input" },
    { "ZELVO_PMIC_TEMP_PATH", "sys/class/hwmon/hwmon1/temp1_input" },
};
constexpr const char *kI2CEnv = "ZELVO_I2C_DEVICE";

} // namespace

FakeI2CTransfer::FakeI2CTransfer()
{
    I2CTransfer::install(this);
}
FakeI2CTransfer::~FakeI2CTransfer()
{
    I2CTransfer::install(nullptr);
}

I2CTransfer::Result FakeI2CTransfer::exchange(const QString &bus, quint16 address,
                                              const QByteArray &command, int waitMs,
                                              int replyLength)
{
    calls << Call { bus, address, command, waitMs, replyLength };
    if (failAt != Stage::Done)
        return Result { failAt, QStringLiteral("No such device"), {} };
    return Result { Stage::Done, {}, reply.left(replyLength) };
}

void FakeI2CTransfer::setReadings(quint16 rawHumidity, quint16 rawTemperature)
{
    reply = QByteArray();
    reply.append(char(rawTemperature >> 8)).append(char(rawTemperature & 0xFF)).append(char(0x5A));
    reply.append(char(rawHumidity >> 8)).append(char(rawHumidity & 0xFF)).append(char(0xA5));
}

FakeBoard::FakeBoard(const QString &folder)
    : m_folder(folder)
    , m_i2cBus(QDir(folder).filePath(QStringLiteral("dev/i2c-test")))
{
    for (const SensorFile &f : kFiles)
        m_savedEnvironment << qMakePair(QByteArray(f.envName),
                                        qEnvironmentVariableIsSet(f.envName) ? qgetenv(f.envName)
                                                                             : QByteArray());
    m_savedEnvironment << qMakePair(
        QByteArray(kI2CEnv), qEnvironmentVariableIsSet(kI2CEnv) ? qgetenv(kI2CEnv) : QByteArray());
    for (const SensorFile &f : kFiles)
        qputenv(f.envName,
                QFile::encodeName(QDir(m_folder).filePath(QString::fromLatin1(f.relativePath))));
    qputenv(kI2CEnv, QFile::encodeName(m_i2cBus));
}

FakeBoard::~FakeBoard()
{
    for (const auto &[name, value] : m_savedEnvironment) {
        if (value.isNull())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
}

void FakeBoard::writeFile(const char *envName, const QByteArray &text)
{
    const QString path = qEnvironmentVariable(envName);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text + '\n');
}

void FakeBoard::setVoltageRaw(const QByteArray &text)
{
    writeFile("ZELVO_VOLTAGE_PATH", text);
}
void FakeBoard::setHardwareStrapRaw(const QByteArray &text)
{
    writeFile("ZELVO_HARDWARE_VERSION_PATH", text);
}
void FakeBoard::setCpuMilliDegrees(const QByteArray &text)
{
    writeFile("ZELVO_CPU_TEMP_PATH", text);
}
void FakeBoard::setPmicMilliDegrees(const QByteArray &text)
{
    writeFile("ZELVO_PMIC_TEMP_PATH", text);
}
