#include "tests/support/KeypadRig.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

KeypadRig::KeypadRig(const QString &program)
    // The sandbox already points the program's serial device here.
    : device(sandbox.store.home.file(QStringLiteral("dev/ttyLP0")))
    , m_program(program)
{
}

KeypadRig::~KeypadRig()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool KeypadRig::start()
{
    if (!QDir().mkpath(QFileInfo(device).path()))
        return false;
    m_process.start(m_program, { QStringLiteral("--device"), device });
    if (!m_process.waitForStarted())
        return false;
    return QTest::qWaitFor([this] { return QFileInfo(device).isSymLink(); });
}

QByteArray KeypadRig::output()
{
    m_output += m_process.readAllStandardOutput();
    return m_output;
}

bool KeypadRig::quit()
{
    type("q");
    return m_process.waitForFinished(5000) && m_process.exitStatus() == QProcess::NormalExit
        && m_process.exitCode() == 0;
}
