// What this display is, what time the network says it is, and how its screen is turned.

#include "data/DataStore.h"

#include "data/ConfigHandler.h"
#include "data/Seams.h"

#include <QDebug>
#include <QFile>

namespace {
// This is the limit given to fw_setenv for each orientation change.
constexpr int kBootToolTimeoutMs = 30000;
}

bool DataStore::LoadHardwareVersion()
{
    // The device-tree model node is the default path when SystemPaths::get supplies no other.
    const QString path
        = SystemPaths::get("ZELVO_DEVICE_TREE_MODEL", QStringLiteral("/proc/device-tree/model"));
    QFile file(path);
    if (file.exists() && file.open(QIODevice::ReadOnly)) {
        QByteArray model = file.readAll();
        // Every NUL byte is stripped, including the terminator the node usually ends with, before
        // decoding as UTF-8.
        model.replace(QByteArray(1, '\0'), QByteArray());
        m_hardwareModel = QString::fromUtf8(model);
        file.close();
        qInfo() << "Found COM board:" << m_hardwareModel;
        return true;
    }
    // On failure m_hardwareModel keeps its previous value.
    qWarning() << "Failed to read hardware version from file: " << path;
    return false;
}

QString DataStore::GetSOMVersion()
{
    return m_hardwareModel;
}

void DataStore::SetInstance(unsigned short instance)
{
    m_instance = instance;
}

unsigned short DataStore::GetInstance()
{
    return m_instance;
}

void DataStore::SetIPAddress(QString address)
{
    m_ipAddress = std::move(address);
}

QString DataStore::GetIPAddress()
{
    return m_ipAddress;
}

unsigned short DataStore::GetOSVersion()
{
    return m_osVersion;
}

void DataStore::SetSerialNumber(QString serial)
{
    // Only one trailing '\n' is removed, so "ABC\r\n" keeps its '\r'.
    if (serial.endsWith(QLatin1Char('\n')))
        serial.chop(1);
    m_serialNumber = std::move(serial);
}

QString DataStore::GetSerialNumber()
{
    return m_serialNumber;
}

QString DataStore::GetSoftwareVersion()
{
    return softwareVersion;
}

// The argument is ignored. Only the signal is sent.
void DataStore::UpdateTimestamp(qint64)
{
    emit TimestampUpdate();
}

void DataStore::UpdateTimestampEpoch(qint64 epochMs)
{
    m_timestampEpoch = epochMs;
    // The arrival time lets GetTimestampEpochNow move forward. For example, an epoch of 1000000
    // read 250 ms later gives 1000250.
    m_timestampEpochArrivedMs = Clock::current().monotonicMs();
    emit TimestampEpochUpdate(epochMs);
}

qint64 DataStore::GetTimestampEpoch()
{
    return m_timestampEpoch;
}

qint64 DataStore::GetTimestampEpochNow()
{
    // Until the first epoch arrives, this returns 0.
    if (!m_timestampEpochArrivedMs)
        return 0;
    return m_timestampEpoch + (Clock::current().monotonicMs() - *m_timestampEpochArrivedMs);
}

qint64 DataStore::GetUptime()
{
    return Clock::current().monotonicMs() - m_uptimeStartMs;
}

QString DataStore::getPICBootVersion()
{
    return m_picBootVersion;
}

QString DataStore::getPICMainVersion()
{
    return m_picMainVersion;
}

void DataStore::setPICBootVersion(QString version)
{
    m_picBootVersion = std::move(version);
}

void DataStore::setPICMainVersion(QString version)
{
    m_picMainVersion = std::move(version);
}

Qt::ScreenOrientation DataStore::GetOrientation()
{
    return ConfigHandler::GetOrientation(m_config);
}

void DataStore::SetOrientation(Qt::ScreenOrientation orientation)
{
    // The boot splash is drawn before this program runs, so the boot loader is told
    // every time; whether the tool succeeds changes nothing here.
    const QString angle
        = orientation == Qt::PortraitOrientation ? QStringLiteral("270") : QStringLiteral("0");
    // Portrait maps to "270". Every other orientation, including the inverted ones, maps to "0".
    CommandRunner::current().run(QStringLiteral("fw_setenv"),
                                 { QStringLiteral("splash_orientation"), angle },
                                 kBootToolTimeoutMs);

    // If the orientation is unchanged, nothing is saved and the program keeps running.
    if (orientation == GetOrientation())
        return;
    ConfigHandler::SetOrientation(m_config, orientation);
    SaveConfig();
    // The configuration is saved before quitting, so the new orientation is on disk when the
    // program stops.
    AppLifecycle::quitBecause(orientationReason(orientation));
}
