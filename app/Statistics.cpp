#include "app/Statistics.h"

#include "app/I2CTransfer.h"
#include "data/LastingCondition.h"
#include "data/SafeSave.h"
#include "data/Seams.h"

#include "Variant.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QPointer>

#include <limits>

namespace {

constexpr int kPollIntervalMs = 10000;
constexpr int kRuntimeTickMs = 60000;

constexpr quint16 kSensorAddress = 0x44;
constexpr char kMeasureHighRepeatability = char(0xFD);
constexpr int kMeasureWaitMs = 10;
constexpr int kSensorReplyLength = 6;

constexpr double kHumidityLimit = 70;
constexpr double kInternalTemperatureLimit = 95;
constexpr double kCpuTemperatureLimit = 104;
constexpr double kPmicTemperatureLimit = 100;
constexpr double kVoltageLimit = 9;
constexpr double kVoltsPerCount = 0.00923076923;
constexpr int kLastKnownHardwareStrap = 20;

// A sysfs attribute is one short line; nothing longer is ever read.
constexpr qint64 kMaxLineBytes = 64;

QString voltagePath()
{
    return SystemPaths::get("ZELVO_VOLTAGE_PATH",
                            QStringLiteral("/sys/bus/iio/devices/iio:device0/in_voltage0_raw"));
}
QString hardwareVersionPath()
{
    return SystemPaths::get("ZELVO_HARDWARE_VERSION_PATH",
                            QStringLiteral("/sys/bus/iio/devices/iio:device0/in_voltage1_raw"));
}
QString cpuTempPath()
{
    return SystemPaths::get("ZELVO_CPU_TEMP_PATH",
                            QStringLiteral("/sys/class/hwmon/hwmon0/temp1_input"));
}
QString pmicTempPath()
{
    return SystemPaths::get("ZELVO_PMIC_TEMP_PATH",
                            QStringLiteral("/sys/class/hwmon/hwmon1/temp1_input"));
}
QString i2cDevice()
{
    return SystemPaths::get("ZELVO_I2C_DEVICE", QString::fromLatin1(Variant::cI2CBus));
}
QString runtimePath()
{
    return Home::resolve(QStringLiteral("/opt/Zelvo/runtime"));
}

// The first line of a small text file; empty when it does not open.
QByteArray firstLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return file.readLine(kMaxLineBytes);
}

// The whole line as a number, white space around it ignored; 0 when it is none.
double lineAsNumber(const QByteArray &line, bool *ok)
{
    const double value = line.trimmed().toDouble(ok);
    return *ok ? value : 0;
}

// The decimal integer at the start of text (after white space), as a stream reads it;
// 0 when there is none, limited to the range of int.
int leadingInteger(const QByteArray &text, bool *ok = nullptr)
{
    qsizetype i = 0;
    while (i < text.size() && QChar::isSpace(uchar(text.at(i))))
        ++i;
    const bool negative = i < text.size() && text.at(i) == '-';
    if (i < text.size() && (text.at(i) == '-' || text.at(i) == '+'))
        ++i;
    const qsizetype digits = i;
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= '0' && text.at(i) <= '9'; ++i)
        value = qMin<qint64>(value * 10 + (text.at(i) - '0'), std::numeric_limits<int>::max());
    if (ok)
        *ok = i > digits;
    return int(negative ? -value : value);
}

// The run-time count as it stands in the file: 0 when missing or not a number, and
// never negative, so that a damaged file cannot make the counter run backwards.
int storedRuntime(const QByteArray &text)
{
    return qMax(0, leadingInteger(text));
}

// The board's lasting conditions, one set for the process: the poll, the status line and
// the menu's rows all read the same sensors, each through a Statistics of its own.
struct Conditions
{
    LastingCondition i2cFailure { QStringLiteral("I2C sensor answers again") };
    LastingCondition highHumidity { QStringLiteral("High humidity warning ended") };
    LastingCondition highInternalTemperature { QStringLiteral(
        "High internal temperature warning ended") };
    LastingCondition highCpuTemperature { QStringLiteral("High cpu temperature warning ended") };
    LastingCondition highPmicTemperature { QStringLiteral("High PMIC temperature warning ended") };
    LastingCondition lowVoltage { QStringLiteral("Low voltage warning ended") };
};

Conditions &conditions()
{
    static Conditions c;
    return c;
}

QPointer<QTimer> &upTimeSlot()
{
    static QPointer<QTimer> timer;
    return timer;
}

// Minutes counted while "runtime" could not be saved (a full or read-only flash): the
// first save the disk takes again writes them too, so that a refusal loses no run time.
int &unsavedMinutes()
{
    static int minutes = 0;
    return minutes;
}

int withUnsavedMinutes(int stored, int addedMinutes = 0)
{
    return int(qMin<qint64>(qint64(stored) + unsavedMinutes() + addedMinutes,
                            std::numeric_limits<int>::max()));
}

// Replaces "runtime" by its count, the minutes held and addedMinutes. A failed save leaves
// the previous count in place and holds them all for the next save.
void saveRunTime(int addedMinutes)
{
    QFile file(runtimePath());
    const int stored = file.open(QIODevice::ReadOnly | QIODevice::Text)
        ? storedRuntime(file.read(kMaxLineBytes))
        : 0;
    file.close();
    const int count = withUnsavedMinutes(stored, addedMinutes);
    if (SafeSave::write(runtimePath(), QByteArray::number(count)) == SafeSave::Result::Ok)
        unsavedMinutes() = 0;
    else
        unsavedMinutes() = count - stored;
}

} // namespace

Statistics::Statistics(QObject *parent)
    : QObject(parent)
    , pollTimer(this)
{
    pollTimer.setInterval(kPollIntervalMs);
    connect(&pollTimer, &QTimer::timeout, this, &Statistics::poll);
    pollTimer.start();
}

void Statistics::poll()
{
    // Only the warnings matter; each getter raises its own.
    (void)getHumidity();
    (void)getInternalTemperature();
    (void)getCPUTemperature();
    (void)getVoltage();
}

quint32 Statistics::readI2C()
{
    m_lastReadFailed = true;
    const I2CTransfer::Result result = I2CTransfer::current().exchange(
        i2cDevice(), kSensorAddress, QByteArray(1, kMeasureHighRepeatability), kMeasureWaitMs,
        kSensorReplyLength);
    LastingCondition &failing = conditions().i2cFailure;
    switch (result.failed) {
    case I2CTransfer::Stage::Open:
        failing.holds([&] { qWarning() << "Failed to open I2C device:" << result.error; });
        return 0;
    case I2CTransfer::Stage::Address:
        failing.holds([&] { qWarning() << "Failed to set I2C address:" << result.error; });
        return 0;
    case I2CTransfer::Stage::Write:
        failing.holds([&] { qWarning() << "Failed to write I2C command:" << result.error; });
        return 0;
    case I2CTransfer::Stage::Read:
        failing.holds([&] { qWarning() << "Failed to read I2C response:" << result.error; });
        return 0;
    case I2CTransfer::Stage::Done:
        break;
    }
    if (result.reply.size() != kSensorReplyLength) {
        failing.holds([&] { qWarning() << "Failed to read I2C response:" << result.error; });
        return 0;
    }
    failing.cleared();
    // Temperature high, low, CRC, humidity high, low, CRC; the CRCs are not checked.
    const auto byte = [&](int i) { return quint32(uchar(result.reply.at(i))); };
    const quint32 humidity = byte(3) * 256 + byte(4);
    const quint32 temperature = byte(0) * 256 + byte(1);
    m_lastReadFailed = false;
    return humidity * 65536 + temperature;
}

double Statistics::sysfsNumber(const QString &path)
{
    bool ok = false;
    const double value = lineAsNumber(firstLine(path), &ok);
    m_lastReadFailed = !ok;
    return value;
}

double Statistics::getHumidity()
{
    const quint32 raw = readI2C() >> 16;
    double humidity = -6 + 125.0 * raw / 65535;
    if (humidity > 100)
        humidity = 100;
    // A failed read's stand-in is no measurement: it neither starts nor ends a warning.
    if (humidity < 0 || m_lastReadFailed)
        return qMax(0.0, humidity);
    if (humidity > kHumidityLimit) {
        conditions().highHumidity.holds([] { qCritical("High humidity warning"); });
        emit highHumidityWarning();
    } else {
        conditions().highHumidity.cleared();
    }
    return humidity;
}

double Statistics::getInternalTemperature()
{
    const quint32 raw = readI2C() & 0xFFFF;
    const double temperature = -45 + 175.0 * raw / 65535;
    if (m_lastReadFailed)
        return temperature;
    if (temperature > kInternalTemperatureLimit) {
        conditions().highInternalTemperature.holds(
            [] { qCritical("High internal temperature warning"); });
        emit highTemperatureWarning();
    } else {
        conditions().highInternalTemperature.cleared();
    }
    return temperature;
}

double Statistics::getCPUTemperature()
{
    const double temperature = sysfsNumber(cpuTempPath()) / 1000;
    if (m_lastReadFailed)
        return temperature;
    if (temperature > kCpuTemperatureLimit) {
        conditions().highCpuTemperature.holds([] { qCritical("High cpu temperature warning"); });
        emit highTemperatureWarning();
    } else {
        conditions().highCpuTemperature.cleared();
    }
    return temperature;
}

double Statistics::getPMICTemperature()
{
    const double temperature = sysfsNumber(pmicTempPath()) / 1000;
    if (m_lastReadFailed)
        return temperature;
    if (temperature <= kPmicTemperatureLimit)
        conditions().highPmicTemperature.cleared();
    else
        conditions().highPmicTemperature.holds([] { qCritical("High PMIC temperature warning"); });
    return temperature;
}

double Statistics::getVoltage()
{
    const double voltage = sysfsNumber(voltagePath()) * kVoltsPerCount;
    if (voltage < kVoltageLimit) {
        conditions().lowVoltage.holds([] { qCritical("Low voltage warning"); });
        emit lowVoltageWarning();
    } else {
        conditions().lowVoltage.cleared();
    }
    return voltage;
}

void Statistics::ForgetConditions()
{
    conditions() = Conditions();
}

QString Statistics::getHardwareVersion()
{
    bool ok = false;
    const int strap = leadingInteger(firstLine(hardwareVersionPath()), &ok);
    m_lastReadFailed = !ok;
    return strap > kLastKnownHardwareStrap ? QStringLiteral("Unkown") : QStringLiteral("1.00");
}

int Statistics::getRuntime()
{
    QFile file(runtimePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning() << "Failed to open file:" << file.fileName() << "| Error:" << int(file.error())
                   << "| String:" << file.errorString();
        return withUnsavedMinutes(0);
    }
    return withUnsavedMinutes(storedRuntime(file.read(kMaxLineBytes)));
}

void Statistics::StartUpTimer()
{
    static bool running = false;
    if (running)
        return;
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(kRuntimeTickMs);
    timer->start();
    QObject::connect(timer, &QTimer::timeout, &Statistics::UpdateRunningTime);
    // Minutes held since a refused save are written at the orderly end, should the disk
    // take them again before the next tick.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, timer, [] {
        if (unsavedMinutes() > 0)
            saveRunTime(0);
    });
    upTimeSlot() = timer;
    running = true;
}

void Statistics::UpdateRunningTime()
{
    saveRunTime(1);
}

bool Statistics::ResetRunningTime()
{
    if (SafeSave::write(runtimePath(), QByteArrayLiteral("0")) != SafeSave::Result::Ok)
        return false;
    unsavedMinutes() = 0;
    return true;
}

void Statistics::ForgetUnsavedRunTime()
{
    unsavedMinutes() = 0;
}

QTimer *Statistics::upTimer()
{
    return upTimeSlot();
}
