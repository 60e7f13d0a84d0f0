#include "app/ShutdownSignals.h"

#include "data/Seams.h"

#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kCaught[] = { SIGTERM, SIGINT, SIGHUP };

// Written by the handler, read by the event loop; -1 until catchSignals().
int g_pipe[2] = { -1, -1 };

void onSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a signal that will end the program.
    (void)!::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

void ShutdownSignals::catchSignals()
{
    if (g_pipe[0] >= 0)
        return;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signalNumber : kCaught) {
        // Started with SIGHUP or SIGINT ignored (nohup, a script's background job), the
        // program keeps ignoring it, as shells and daemons do. A service stop is obeyed.
        struct sigaction inherited = {};
        if (signalNumber != SIGTERM && ::sigaction(signalNumber, nullptr, &inherited) == 0
            && inherited.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signalNumber, &action, nullptr);
    }
}

ShutdownSignals::ShutdownSignals(QObject *parent)
    : QObject(parent)
{
    if (g_pipe[0] < 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ShutdownSignals::readSignals);
}

ShutdownSignals::~ShutdownSignals() = default;

QString ShutdownSignals::reasonLine(int signalNumber)
{
    const char *name = signalNumber == SIGTERM ? "SIGTERM"
        : signalNumber == SIGINT               ? "SIGINT"
        : signalNumber == SIGHUP               ? "SIGHUP"
                                               : nullptr;
    return QStringLiteral("Shutting down on %1.")
        .arg(name ? QString::fromLatin1(name) : QStringLiteral("signal %1").arg(signalNumber));
}

void ShutdownSignals::readSignals()
{
    unsigned char byte = 0;
    bool caught = false;
    while (::read(g_pipe[0], &byte, 1) == 1) {
        if (caught)
            continue;
        caught = true;
        AppLifecycle::quitBecause(reasonLine(byte));
    }
}
