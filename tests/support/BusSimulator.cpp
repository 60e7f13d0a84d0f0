#include "tests/support/BusSimulator.h"

#include "tests/support/StandIns.h"

BusSimulator::~BusSimulator()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool BusSimulator::start(quint16 port, int count, const QStringList &extraArguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString failure = StandIns::make(m_folder.path(), environment);
    if (!failure.isEmpty()) {
        qWarning("BusSimulator: %s", qPrintable(failure));
        return false;
    }
    m_process.setProcessEnvironment(environment);
    return StandIns::start(m_process, m_folder.path(), QStringLiteral(ZELVO_BUSSIM_PROGRAM),
                           QStringList { "--address", "127.0.0.1", "--port", QString::number(port),
                                         "--count", QString::number(count), "--rate", "100" }
                               + extraArguments);
}

bool BusSimulator::waitForFinished(int timeoutMs)
{
    // True only on a normal exit with code zero within the timeout.
    return m_process.waitForFinished(timeoutMs) && m_process.exitStatus() == QProcess::NormalExit
            && m_process.exitCode() == 0;
}

void BusSimulator::stop()
{
    m_process.kill();
    m_process.waitForFinished(2000);
}
