/*
 * Writes the network file for a fixed address, stores that address, then runs the two
 * reconfiguration commands on a short-lived worker thread. Each worker holds commandsLock for both
 * of its commands, so the command pairs of two changes run one after the other. commandThreads is
 * filled by apply, and waitForCommands joins every worker still alive.
 */
#include "menu/AddressChange.h"

#include "data/DataStore.h"
#include "data/SafeSave.h"
#include "data/Seams.h"

#include <QDebug>
#include <QDir>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QThread>

namespace AddressChange {

namespace {

constexpr int kCommandTimeoutMs = 10000;
const QString kFileName = QStringLiteral("10-end0.network");
const QString kAddressPrefix = QStringLiteral("172.16.39.");

// The changes' command pairs never interleave.
QMutex commandsLock;
QList<QPointer<QThread>> commandThreads;

} // namespace

QString networkFolder()
{
    return SystemPaths::get("ZELVO_NETWORKD_DIR", QStringLiteral("/etc/systemd/network"));
}

QByteArray fileText(int host)
{
    return QStringLiteral("[Match]\nName=en*\n\n[Network]\nDHCP=no\nAddress=%1%2/16\n")
        .arg(kAddressPrefix)
        .arg(host)
        .toUtf8();
}

bool apply(DataStore *store, int host)
{
    if (host < 0 || host > 255) {
        qWarning() << "Network Statistics: address host number out of range:" << host;
        return false;
    }
    const QString folder = networkFolder();
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + kFileName;
    // The address is stored only after the file was written, so a failed write leaves both the
    // store and the interface as they were.
    if (SafeSave::write(path, fileText(host)) != SafeSave::Result::Ok) {
        qWarning().noquote() << "Network Statistics: Failed to write" << path
                             << "- the address was not changed.";
        return false;
    }
    store->SetIPAddress(kAddressPrefix + QString::number(host));

    QThread *thread = QThread::create([] {
        const QMutexLocker locker(&commandsLock);
        CommandRunner &runner = CommandRunner::current();
        runner.run(QStringLiteral("networkctl"),
                   { QStringLiteral("reconfigure"), QStringLiteral("end0") }, kCommandTimeoutMs);
        runner.run(QStringLiteral("systemctl"),
                   { QStringLiteral("restart"), QStringLiteral("systemd-networkd") },
                   kCommandTimeoutMs);
    });
    // The thread deletes itself when done. Its QPointer in commandThreads then turns null, and the
    // next apply prunes such entries.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    commandThreads.removeAll(nullptr);
    commandThreads.append(thread);
    thread->start();
    return true;
}

void waitForCommands()
{
    for (const QPointer<QThread> &thread : std::as_const(commandThreads)) {
        if (thread)
            thread->wait();
    }
}

} // namespace AddressChange
