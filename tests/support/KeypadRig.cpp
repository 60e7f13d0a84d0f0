/*
 * Runs the keypad tool as a child process in the program's sandbox, with the device path the
 * sandbox's environment names. start waits until the tool has turned that path into a link, quit
 * types the quit key, and the destructor kills a tool that is still running.
 */
#include "tests/support/KeypadRig.h"

#include "tests/support/StandIns.h"
#include "tests/support/TimeScale.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

KeypadRig::KeypadRig(const QString &program)
    // The sandbox already points the program's serial device here.
    : device(StandIns::path(sandbox.store.home.path(), QStringLiteral("ZELVO_SERIAL_DEVICE")))
    , m_program(program)
{
}

KeypadRig::~KeypadRig()
{
    // Kills only a running tool, then waits up to 2 s for it to end.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool KeypadRig::start()
{
    // The tool creates the link, but not its parent directory.
    if (!QDir().mkpath(QFileInfo(device).path()))
        return false;
    // With the sandbox's stand-ins, which this process's environment holds.
    if (!StandIns::start(m_process, sandbox.store.home.path(), m_program,
                         { QStringLiteral("--device"), device }))
        return false;
    return QTest::qWaitFor([this] { return QFileInfo(device).isSymLink(); }, scaledMs(5000));
}

QByteArray KeypadRig::output()
{
    // readAllStandardOutput consumes what it returns, so output is kept across calls.
    m_output += m_process.readAllStandardOutput();
    return m_output;
}

bool KeypadRig::quit()
{
    type("q");
    return m_process.waitForFinished(scaledMs(5000))
        && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}
