#pragma once

#include "tests/support/ProgramSandbox.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

// The whole program's sandbox with the desktop keypad of tools/keypad on its serial line:
// the tool plays the microcontroller on a pseudo-terminal that the program's serial
// device is linked to, answers its heartbeat and turns typed keys into key reports.
// The program itself is started by the test, as often as it likes, while the tool runs.
class KeypadRig
{
public:
    // program: the built tool, which only the tests that use it depend on.
    explicit KeypadRig(const QString &program);
    ~KeypadRig();
    KeypadRig(const KeypadRig &) = delete;
    KeypadRig &operator=(const KeypadRig &) = delete;

    // Starts the tool; true once the serial device is a link to its terminal.
    [[nodiscard]] bool start();
    // Everything the tool has printed so far: its key map, then what it sees.
    [[nodiscard]] QByteArray output();
    // True once the tool has said that the started program answers its heartbeat.
    [[nodiscard]] bool heartbeatAnswered() { return output().contains("answers the heartbeat"); }
    void type(const QByteArray &keys) { m_process.write(keys); }
    // Types the quit key; true when the tool ended cleanly.
    [[nodiscard]] bool quit();

    ProgramSandbox sandbox;
    const QString device;

private:
    const QString m_program;
    QProcess m_process;
    QByteArray m_output;
};
