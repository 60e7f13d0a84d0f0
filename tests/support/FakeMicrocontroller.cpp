/*
 * Plays a microcontroller on the far end of a pseudo-terminal whose other end the display opens
 * through the device environment variable, which the constructor sets and the destructor restores.
 * A peer thread (run) polls the master end and a wake pipe. handle records what arrives, splits it
 * into lines and answers each one from the fixed answers or the responder, writing back through
 * write. m_lock guards the record, the partial line, the answers and the responder, because the
 * test's thread and the peer thread both use them. closeTerminal stops and joins the threads
 * before closing both ends, and openTerminal starts them again, so hangUp and plugBackIn form a
 * close and reopen pair.
 */
#include "tests/support/FakeMicrocontroller.h"

#include "tests/support/TimeScale.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QtGlobal>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {
// The variable is overwritten while the object lives and put back afterwards.
constexpr const char *kDeviceVariable = "ZELVO_SERIAL_DEVICE";
}

// The old value and whether it was set at all are both kept, so the destructor can tell an empty
// value from an unset one.
FakeMicrocontroller::FakeMicrocontroller(Device device)
    : m_previousDevice(qgetenv(kDeviceVariable))
    , m_hadDevice(qEnvironmentVariableIsSet(kDeviceVariable))
{
    // The wake pipe is non-blocking so that draining it in closeTerminal stops when it is empty
    // instead of blocking.
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) < 0)
        qFatal("FakeMicrocontroller: pipe failed: %s", strerror(errno));
    if (device == Device::Link) {
        // mkdtemp fills in the trailing X's in place, so afterwards the buffer holds the name of
        // the folder it created.
        QByteArray folder = QDir::tempPath().toLocal8Bit() + "/fake-microcontroller-XXXXXX";
        if (!::mkdtemp(folder.data()))
            qFatal("FakeMicrocontroller: mkdtemp failed: %s", strerror(errno));
        m_linkFolder = QString::fromLocal8Bit(folder);
    }
    // This must come before qputenv, because openTerminal is what sets m_devicePath.
    openTerminal();
    qputenv(kDeviceVariable, m_devicePath.toLocal8Bit());
}

FakeMicrocontroller::~FakeMicrocontroller()
{
    // The peer thread is stopped first so that it no longer polls the wake pipe by the time the
    // pipe is closed.
    closeTerminal();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    // The link is removed before the folder, because rmdir only removes an empty folder.
    if (!m_linkFolder.isEmpty()) {
        ::unlink(QFile::encodeName(m_devicePath).constData());
        ::rmdir(QFile::encodeName(m_linkFolder).constData());
    }
    // SIGPIPE is restored only if spoilDisplayEnd ignored it, and then to the disposition saved at
    // that moment.
    if (m_pipeSignalIgnored)
        ::sigaction(SIGPIPE, &m_pipeSignal, nullptr);
    if (m_hadDevice)
        qputenv(kDeviceVariable, m_previousDevice);
    else
        qunsetenv(kDeviceVariable);
}

void FakeMicrocontroller::openTerminal()
{
    // Raw from the start: an echoing, line-editing terminal would answer for the peer.
    termios raw {};
    cfmakeraw(&raw);
    // openpty writes the path of the display's end into this buffer.
    char name[128] = {};
    if (::openpty(&m_master, &m_slave, name, &raw, nullptr) < 0)
        qFatal("FakeMicrocontroller: openpty failed: %s", strerror(errno));
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    // A bare terminal's path is its own name, which can differ from one terminal to the next,
    // while a link keeps one fixed path.
    if (m_linkFolder.isEmpty()) {
        m_devicePath = QString::fromLocal8Bit(name);
    } else {
        // A new link renamed over the old one: the name never points nowhere.
        m_devicePath = m_linkFolder + QStringLiteral("/ttyLP0");
        // Any leftover "next" is removed first, since symlink fails when its name already exists.
        const QByteArray next = QFile::encodeName(m_linkFolder + QStringLiteral("/next"));
        ::unlink(next.constData());
        if (::symlink(name, next.constData()) != 0
            || ::rename(next.constData(), QFile::encodeName(m_devicePath).constData()) != 0)
            qFatal("FakeMicrocontroller: cannot link the terminal: %s", strerror(errno));
    }
    // The flag is cleared before the thread starts, otherwise a thread started after hangUp would
    // exit at once.
    m_stop = false;
    m_thread = std::thread([this] { run(); });
}

void FakeMicrocontroller::closeTerminal()
{
    // Hung up and never plugged back in: closed already.
    if (!m_thread.joinable())
        return;
    m_stop = true;
    // Writing one byte to the wake pipe makes run's poll return even when the terminal has nothing
    // to read.
    [[maybe_unused]] const ssize_t woken = ::write(m_wake[1], "x", 1);
    m_thread.join();
    // The follower checks m_stop between its waits, so it ends soon after the flag is set.
    if (m_follower.joinable())
        m_follower.join();
    // A wake byte left in the pipe would make the next peer's first poll break at once.
    char drained[16];
    while (::read(m_wake[0], drained, sizeof drained) > 0) { }
    ::close(m_slave);
    ::close(m_master);
    // A value of -1 marks the terminal as closed; plugBackIn checks this, and unreadAtTheDisplay
    // then gets 0 because the ioctl fails.
    m_slave = m_master = -1;
}

bool FakeMicrocontroller::hangUp(Loss loss)
{
    // With Closed no ioctl is made and the result is true. With HungUp, a refused TIOCVHANGUP
    // returns false, but the terminal is still closed.
    const bool hungUp = loss == Loss::Closed || ::ioctl(m_slave, TIOCVHANGUP) == 0;
    closeTerminal();
    return hungUp;
}

void FakeMicrocontroller::plugBackIn()
{
    // The environment variable is set only by the constructor, so only a link's fixed path leads
    // the display to the new terminal.
    Q_ASSERT(!m_linkFolder.isEmpty() && m_master < 0);
    openTerminal();
}

bool FakeMicrocontroller::spoilDisplayEnd(Spoiled how)
{
    struct stat terminal = {};
    // The display's descriptors are found by device number: any other descriptor of the same
    // character device counts as one of them.
    if (::fstat(m_slave, &terminal) != 0)
        return false;
    QList<int> displays;
    DIR *const folder = ::opendir("/proc/self/fd");
    if (!folder)
        return false;
    while (const dirent *entry = ::readdir(folder)) {
        bool number = false;
        const int descriptor = QByteArray(entry->d_name).toInt(&number);
        struct stat seen = {};
        // The peer's own end and the directory's own descriptor are skipped, since both show up in
        // /proc/self/fd while it is being listed.
        if (number && descriptor != m_slave && descriptor != ::dirfd(folder)
            && ::fstat(descriptor, &seen) == 0 && S_ISCHR(seen.st_mode)
            && seen.st_rdev == terminal.st_rdev)
            displays << descriptor;
    }
    ::closedir(folder);
    // exchange(true) installs the ignore only on the first call, so m_pipeSignal keeps the
    // disposition that was in place before any of these calls.
    if (how == Spoiled::BrokenPipe && !displays.isEmpty() && !m_pipeSignalIgnored.exchange(true)) {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &m_pipeSignal);
    }
    for (const int descriptor : std::as_const(displays)) {
        if (how == Spoiled::Closed) {
            ::close(descriptor);
            continue;
        }
        // A pipe whose read end is closed at once; dup2 then puts its write end in place of the
        // descriptor, whose number stays open but whose writes now fail with EPIPE.
        int unread[2];
        if (::pipe2(unread, O_CLOEXEC) != 0)
            return false;
        ::close(unread[0]);
        ::dup2(unread[1], descriptor);
        ::close(unread[1]);
    }
    // True when at least one of the display's descriptors was found.
    return !displays.isEmpty();
}

void FakeMicrocontroller::answer(const QByteArray &line, const QByteArray &reply)
{
    const QMutexLocker locker(&m_lock);
    // The key is the line without its ending, and a second answer for the same line replaces the
    // first.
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

bool FakeMicrocontroller::sendUnread(const QByteArray &bytes)
{
    using Clock = std::chrono::steady_clock;
    write(bytes);
    // The terminal hands written bytes on to the display's end a moment later. Nothing
    // reads them meanwhile: the display's thread is this one.
    const Clock::time_point arrivalLimit
        = Clock::now() + std::chrono::milliseconds(scaledMs(10000));
    // FIONREAD is polled every 100 µs. The count includes bytes that were already waiting, so
    // bytes sent on top of older unread ones meet the check sooner.
    while (unreadAtTheDisplay() < bytes.size()) {
        if (Clock::now() > arrivalLimit)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

bool FakeMicrocontroller::sendWhileRead(const QList<Piece> &pieces)
{
    // m_follower holds only one thread, so an earlier follower is joined before another starts.
    if (m_follower.joinable())
        m_follower.join();
    // For an empty list, or a first piece that never arrives, no follower is started.
    if (pieces.isEmpty() || !sendUnread(pieces.first().bytes))
        return false;
    // sentBefore marks how much the display had sent so far, so afterSent is looked for only in
    // what it sends after this point.
    m_follower = std::thread([this, later = pieces.mid(1), sentBefore = received().size()] {
        using Clock = std::chrono::steady_clock;
        qsizetype sentSince = sentBefore;
        for (const Piece &piece : later) {
            // For example, with the pieces "A" and {"B", "OK"}, B is written once nothing waits
            // unread and "OK" appears in received() at or after sentSince.
            const auto due = [&] {
                return unreadAtTheDisplay() == 0
                    && (piece.afterSent.isEmpty()
                        || received().indexOf(piece.afterSent, sentSince) >= 0);
            };
            while (!m_stop && !due())
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            if (m_stop)
                return;
            // sentSince moves forward before each write, so the next piece's afterSent must come
            // after this piece was sent.
            sentSince = received().size();
            write(piece.bytes);
            // Until it has reached the display's end, "nothing unread" would not mean read.
            // A display that reads it at once is never seen holding it: a second is plenty.
            const Clock::time_point arrivalLimit
                = Clock::now() + std::chrono::milliseconds(scaledMs(1000));
            while (!m_stop && unreadAtTheDisplay() < piece.bytes.size()
                   && Clock::now() < arrivalLimit)
                std::this_thread::yield();
        }
    });
    return true;
}

int FakeMicrocontroller::unreadAtTheDisplay() const
{
    int unread = 0;
    // FIONREAD on the display's end counts the bytes queued for it; when the ioctl fails, for
    // example with no terminal open, the result is 0.
    if (::ioctl(m_slave, FIONREAD, &unread) < 0)
        return 0;
    return unread;
}

QByteArray FakeMicrocontroller::received() const
{
    const QMutexLocker locker(&m_lock);
    // A copy of the record is returned while the lock is held, so the peer thread can keep
    // appending to it.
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
    // Poll waits with no timeout; either new bytes from the display or a wake byte ends the wait.
    pollfd fds[2] = { { m_master, POLLIN, 0 }, { m_wake[0], POLLIN, 0 } };
    char buffer[4096];
    while (!m_stop) {
        if (::poll(fds, 2, -1) < 0) {
            // An interrupted poll is retried, and any other poll error ends the peer thread.
            if (errno == EINTR)
                continue;
            break;
        }
        // A wake byte ends the loop even if bytes from the display are waiting.
        if (fds[1].revents)
            break;
        if (fds[0].revents & POLLIN) {
            // Each read takes up to 4096 bytes; a read that returns nothing or fails is ignored.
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
    // Complete lines are collected under the lock but answered after it is released, so a
    // responder can call received(), answer() or spoilDisplayEnd without locking m_lock a second
    // time.
    QList<QByteArray> complete;
    {
        const QMutexLocker locker(&m_lock);
        m_received += bytes;
        for (char c : bytes) {
            // "\r\n" ends only one line, because an empty partial line is never recorded. For
            // example, "AB\r\n\nC" records "AB" and leaves "C" pending.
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
            // A fixed answer takes precedence; otherwise the responder is copied under the lock
            // and called outside it.
            if (m_answers.contains(line))
                reply = m_answers.value(line);
            else
                responder = m_responder;
        }
        if (responder)
            reply = responder(line);
        // An empty reply sends nothing back.
        if (!reply.isEmpty())
            write(reply);
    }
}

void FakeMicrocontroller::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    // A write may send only part of the bytes, so the loop goes on from where it stopped. It
    // retries on EINTR and gives up on any other error.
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
