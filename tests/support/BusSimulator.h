#pragma once

#include "tests/support/TimeScale.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// The bus simulator of tools/bussim, run as a child of the test: it sends the values of
// a boat under sail as Fastnet data frames in display-network datagrams. It is started
// with the stand-ins of the board's inputs below a folder of its own.
class BusSimulator
{
public:
    BusSimulator() = default;
    ~BusSimulator();
    BusSimulator(const BusSimulator &) = delete;
    BusSimulator &operator=(const BusSimulator &) = delete;

    // Sends count data datagrams (and the position once a second) to 127.0.0.1:port.
    // Without its stand-ins it is not started, and the test fails.
    bool start(quint16 port, int count, const QStringList &extraArguments = {});
    bool waitForFinished(int timeoutMs = scaledMs(10000));
    // Stops sending at once.
    void stop();
    [[nodiscard]] QByteArray output() { return m_process.readAllStandardOutput(); }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
};
