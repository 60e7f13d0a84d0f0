#include "tests/support/FakeMicrocontroller.h"

#include "tests/support/TimeScale.h"

#include <QMutexLocker>
#include <QtGlobal>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {
constexpr const char *kDeviceVariable = "ZELVO_SERIAL_DEVICE";
}

FakeMicrocontroller::FakeMicrocontroller()
    : m_previousDevice(qgetenv(kDeviceVariable))
    , m_hadDevice(qEnvironmentVariableIsSet(kDeviceVariable))
{
    // Raw from the start: an echoing, line-editing terminal would answer for the peer.
    termios raw {};
    cfmakeraw(&raw);
    char name[128] = {};
    if (::openpty(&m_master, &m_slave, name, &raw, nullptr) < 0)
        qFatal("FakeMicrocontroller: openpty failed: %s", strerror(errno));
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    if (::pipe2(m_wake, O_CLOEXEC) < 0)
        qFatal("FakeMicrocontroller: pipe failed: %s", strerror(errno));
    m_devicePath = QString::fromLocal8Bit(name);
    qputenv(kDeviceVariable, m_devicePath.toLocal8Bit());
    m_thread = std::thread([this] { run(); });
}

FakeMicrocontroller::~FakeMicrocontroller()
{
    m_stop = true;
    [[maybe_unused]] const ssize_t woken = ::write(m_wake[1], "x", 1);
    m_thread.join();
    if (m_follower.joinable())
        m_follower.join();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    ::close(m_slave);
    ::close(m_master);
    if (m_hadDevice)
        qputenv(kDeviceVariable, m_previousDevice);
    else
        qunsetenv(kDeviceVariable);
}

void FakeMicrocontroller::answer(const QByteArray &line, const QByteArray &reply)
{
    const QMutexLocker locker(&m_lock);
    m_answers.insert(line, reply);
}

void FakeMicrocontroller::setResponder(Responder responder)
{
    const QMutexLocker locker(&m_lock);
    m_responder = std::move(responder);
}

void FakeMicrocontroller::send(const QByteArray &bytes)
{
    write(bytes);
}

bool FakeMicrocontroller::sendWhileRead(const QByteArray &first, const QByteArray &then)
{
    using Clock = std::chrono::steady_clock;
    if (m_follower.joinable())
        m_follower.join();
    write(first);
    // The terminal hands written bytes on to the display's end a moment later. Nothing
    // reads them meanwhile: the display's thread is this one.
    const Clock::time_point arrivalLimit
        = Clock::now() + std::chrono::milliseconds(scaledMs(10000));
    while (unreadAtTheDisplay() < first.size()) {
        if (Clock::now() > arrivalLimit)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    m_follower = std::thread([this, then] {
        while (!m_stop && unreadAtTheDisplay() > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (!m_stop)
            write(then);
    });
    return true;
}

int FakeMicrocontroller::unreadAtTheDisplay() const
{
    int unread = 0;
    if (::ioctl(m_slave, FIONREAD, &unread) < 0)
        return 0;
    return unread;
}

QByteArray FakeMicrocontroller::received() const
{
    const QMutexLocker locker(&m_lock);
    return m_received;
}

QList<QByteArray> FakeMicrocontroller::lines() const
{
    const QMutexLocker locker(&m_lock);
    return m_lines;
}

void FakeMicrocontroller::clearReceived()
{
    const QMutexLocker locker(&m_lock);
    m_received.clear();
    m_lines.clear();
}

void FakeMicrocontroller::run()
{
    pollfd fds[2] = { { m_master, POLLIN, 0 }, { m_wake[0], POLLIN, 0 } };
    char buffer[4096];
    while (!m_stop) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents)
            break;
        if (fds[0].revents & POLLIN) {
            const ssize_t got = ::read(m_master, buffer, sizeof buffer);
            if (got > 0)
                handle(QByteArray(buffer, static_cast<int>(got)));
        } else if (fds[0].revents) {
            // The display's end is closed for now (between two links): poll again later.
            ::usleep(1000);
        }
    }
}

void FakeMicrocontroller::handle(const QByteArray &bytes)
{
    QList<QByteArray> complete;
    {
        const QMutexLocker locker(&m_lock);
        m_received += bytes;
        for (char c : bytes) {
            if (c != '\n' && c != '\r') {
                m_partialLine += c;
                continue;
            }
            if (!m_partialLine.isEmpty()) {
                m_lines << m_partialLine;
                complete << m_partialLine;
                m_partialLine.clear();
            }
        }
    }
    for (const QByteArray &line : std::as_const(complete)) {
        QByteArray reply;
        Responder responder;
        {
            const QMutexLocker locker(&m_lock);
            if (m_answers.contains(line))
                reply = m_answers.value(line);
            else
                responder = m_responder;
        }
        if (responder)
            reply = responder(line);
        if (!reply.isEmpty())
            write(reply);
    }
}

void FakeMicrocontroller::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written
            = ::write(m_master, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        done += written;
    }
}
