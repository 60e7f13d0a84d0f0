#include "tests/support/FakeBoard.h"

#include "tests/support/StandIns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The sensor files' variables; their stand-ins' places are those of the list.
constexpr const char *kFiles[] = { "ZELVO_VOLTAGE_PATH", "ZELVO_HARDWARE_VERSION_PATH",
                                   "ZELVO_CPU_TEMP_PATH", "ZELVO_PMIC_TEMP_PATH" };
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
    // Each exchange is recorded first, failed or not, so a test can check what was asked.
    calls << Call { bus, address, command, waitMs, replyLength };
    if (failAt != Stage::Done)
        return Result { failAt, QStringLiteral("No such device"), {} };
    // left caps the reply at the asked length: six set bytes and a replyLength of 3 give the first
    // three, and a shorter reply comes back whole.
    return Result { Stage::Done, {}, reply.left(replyLength) };
}

void FakeI2CTransfer::setReadings(quint16 rawHumidity, quint16 rawTemperature)
{
    reply = QByteArray();
    // Each value goes high byte first, so a raw temperature of 0x6543 becomes 0x65, 0x43, then a
    // fixed third byte.
    reply.append(char(rawTemperature >> 8)).append(char(rawTemperature & 0xFF)).append(char(0x5A));
    reply.append(char(rawHumidity >> 8)).append(char(rawHumidity & 0xFF)).append(char(0xA5));
}

FakeBoard::FakeBoard(const QString &folder)
    : m_folder(folder)
    , m_i2cBus(StandIns::path(folder, QString::fromLatin1(kI2CEnv)))
{
    for (const char *name : kFiles)
        m_savedEnvironment << qMakePair(
            QByteArray(name), qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
    m_savedEnvironment << qMakePair(
        QByteArray(kI2CEnv), qEnvironmentVariableIsSet(kI2CEnv) ? qgetenv(kI2CEnv) : QByteArray());
    // Every file starts missing, a stand-in's reading already there too.
    for (const char *name : kFiles) {
        const QString path = StandIns::path(m_folder, QString::fromLatin1(name));
        QFile::remove(path);
        qputenv(name, QFile::encodeName(path));
    }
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
