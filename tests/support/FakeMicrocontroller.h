#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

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

    FakeMicrocontroller();
    ~FakeMicrocontroller();
    FakeMicrocontroller(const FakeMicrocontroller &) = delete;
    FakeMicrocontroller &operator=(const FakeMicrocontroller &) = delete;

    [[nodiscard]] QString devicePath() const { return m_devicePath; }

    // A fixed answer to one line; lines without one go to the responder.
    void answer(const QByteArray &line, const QByteArray &reply);
    void setResponder(Responder responder);

    // Bytes from the microcontroller, unasked (key reports, heartbeats).
    void send(const QByteArray &bytes);
    // Sends `first` and, as soon as the display has read it, `then`: what arrives while
    // the display still acts on `first`. Call it on the display's thread: it returns once
    // `first` waits at the display's end, so the display cannot read both at once. False
    // when `first` never got there.
    [[nodiscard]] bool sendWhileRead(const QByteArray &first, const QByteArray &then);

    // Everything the display has sent so far, and the lines it was made of.
    [[nodiscard]] QByteArray received() const;
    [[nodiscard]] QList<QByteArray> lines() const;
    [[nodiscard]] int count(const QByteArray &line) const { return lines().count(line); }
    void clearReceived();

private:
    void run();
    void handle(const QByteArray &bytes);
    void write(const QByteArray &bytes);
    [[nodiscard]] int unreadAtTheDisplay() const;

    int m_master = -1;
    int m_slave = -1;
    int m_wake[2] = { -1, -1 };
    QString m_devicePath;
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
