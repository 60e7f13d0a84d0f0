#include "tests/support/BusSimulator.h"

BusSimulator::~BusSimulator()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool BusSimulator::start(quint16 port, int count, const QStringList &extraArguments)
{
    m_process.start(QStringLiteral(ZELVO_BUSSIM_PROGRAM),
                    QStringList { "--address", "127.0.0.1", "--port", QString::number(port), "--count",
                                  QString::number(count), "--rate", "100" }
                            + extraArguments);
    return m_process.waitForStarted(5000);
}

bool BusSimulator::waitForFinished(int timeoutMs)
{
    return m_process.waitForFinished(timeoutMs) && m_process.exitStatus() == QProcess::NormalExit
            && m_process.exitCode() == 0;
}

void BusSimulator::stop()
{
    m_process.kill();
    m_process.waitForFinished(2000);
}
