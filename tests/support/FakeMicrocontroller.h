#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>
#include <utility>

// A scripted power-management microcontroller on the far end of a pseudo-terminal.
// While it exists, ZELVO_SERIAL_DEVICE names the display's end, so the link under
// test opens it like the board's serial port. The peer runs on its own thread: the
// display's blocking reads and writes see answers while they wait, as on the board.
class FakeMicrocontroller
{
public:
    // Called on the peer's thread for every line the display sends (ended by a line
    // feed or a carriage return, passed without it); the result goes back at once.
    using Responder = std::function<QByteArray(const QByteArray &line)>;

    // What ZELVO_SERIAL_DEVICE names: the terminal itself, or a link to it that follows the
    // terminal when it is plugged in again (hangUp(), plugBackIn()).
    enum class Device { Terminal, Link };

    explicit FakeMicrocontroller(Device device = Device::Terminal);
    ~FakeMicrocontroller();
    FakeMicrocontroller(const FakeMicrocontroller &) = delete;
    FakeMicrocontroller &operator=(const FakeMicrocontroller &) = delete;

    [[nodiscard]] QString devicePath() const { return m_devicePath; }

    // The microcontroller's end goes away and its terminal with it. Closed: closing it hangs
    // up the display's end. HungUp: the terminal is hung up first, as an unplugged
    // adapter's driver does (needs the right to hang up a terminal; false without it).
    // Either way the display's end reports a hang-up (POLLHUP) and its reads find nothing,
    // for ever.
    enum class Loss { Closed, HungUp };
    [[nodiscard]] bool hangUp(Loss loss = Loss::Closed);
    // A new terminal, which the link names (Device::Link only).
    void plugBackIn();

    // The display's descriptors of the terminal spoiled behind the link's back, as a stray
    // close or dup2 elsewhere in the program would leave them. Closed: their next use finds
    // none open (EBADF; poll says POLLNVAL). BrokenPipe: each becomes the writing end of a
    // pipe that nobody reads (writes fail with EPIPE, whose signal is ignored from then on;
    // poll says POLLERR alone). Safe on the peer's thread, from a responder. False when the
    // display had none open.
    enum class Spoiled { Closed, BrokenPipe };
    [[nodiscard]] bool spoilDisplayEnd(Spoiled how);

    // A fixed answer to one line; lines without one go to the responder.
    void answer(const QByteArray &line, const QByteArray &reply);
    void setResponder(Responder responder);

    // Bytes from the microcontroller, unasked (key reports, heartbeats).
    void send(const QByteArray &bytes);
    // Sends bytes and returns once they all wait at the display's end, unread: the display's
    // event loop will see them arrive at its next turn. Call it on the display's thread.
    // False when they never got there.
    [[nodiscard]] bool sendUnread(const QByteArray &bytes);
    // Bytes sent once the display has read everything before them and, when afterSent is
    // given, has sent it since the piece before was sent.
    struct Piece
    {
        Piece(const char *text)
            : bytes(text)
        {
        } // NOLINT: a piece is written as its text
        Piece(QByteArray bytes, QByteArray afterSent)
            : bytes(std::move(bytes))
            , afterSent(std::move(afterSent))
        {
        }
        QByteArray bytes;
        QByteArray afterSent;
    };
    // Sends the first piece and each further one as soon as the display has read the one
    // before: what arrives while the display still acts on it. Call it on the display's
    // thread: it returns once the first piece waits at the display's end, so the display
    // cannot read two at once. False when the first never got there.
    [[nodiscard]] bool sendWhileRead(const QList<Piece> &pieces);

    // Bytes that wait at the display's end, unread.
    [[nodiscard]] int unreadAtTheDisplay() const;

    // Everything the display has sent so far, and the lines it was made of.
    [[nodiscard]] QByteArray received() const;
    [[nodiscard]] QList<QByteArray> lines() const;
    [[nodiscard]] int count(const QByteArray &line) const { return lines().count(line); }
    void clearReceived();

private:
    void openTerminal();
    void closeTerminal();
    void run();
    void handle(const QByteArray &bytes);
    void write(const QByteArray &bytes);

    int m_master = -1;
    int m_slave = -1;
    int m_wake[2] = { -1, -1 };
    QString m_devicePath;
    struct sigaction m_pipeSignal = {};
    std::atomic<bool> m_pipeSignalIgnored { false };
    QString m_linkFolder;
    QByteArray m_previousDevice;
    bool m_hadDevice = false;

    mutable QMutex m_lock;
    QByteArray m_received;
    QByteArray m_partialLine;
    QList<QByteArray> m_lines;
    QMap<QByteArray, QByteArray> m_answers;
    Responder m_responder;

    std::atomic<bool> m_stop { false };
    std::thread m_thread;
    std::thread m_follower;
};
