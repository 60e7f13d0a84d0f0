#include "tests/support/ProgramWatch.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <cstring>

namespace {

// Enough to show what went wrong at the end, little enough to read in a failure.
constexpr int kLastLines = 30;
constexpr qsizetype kKeptBytes = 16 * 1024;

QString lastLines(const QByteArray &text)
{
    QList<QByteArray> lines = text.trimmed().split('\n');
    if (lines.size() > kLastLines)
        lines = lines.mid(lines.size() - kLastLines);
    return QString::fromUtf8(lines.join('\n'));
}

QByteArray tailOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (file.size() > kKeptBytes)
        file.seek(file.size() - kKeptBytes);
    return file.readAll();
}

} // namespace

ProgramWatch::ProgramWatch(QProcess &process, const QString &logFile)
    : m_process(&process)
    , m_logFile(logFile)
{
    // Both channels, in the order they come: a dying program's last words go to either.
    connect(&process, &QProcess::readyReadStandardOutput, this, &ProgramWatch::readOutput);
    connect(&process, &QProcess::readyReadStandardError, this, &ProgramWatch::readOutput);
    connect(&process, &QProcess::finished, this,
            [this](int exitCode, QProcess::ExitStatus exitStatus) {
                readOutput();
                m_ended = true;
                m_exitCode = exitCode;
                m_exitStatus = exitStatus;
            });
}

bool ProgramWatch::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

bool ProgramWatch::waitFor(const std::function<bool()> &condition, int timeoutMs, const char *file,
                           int line)
{
    // The condition is asked once more after the end: what the program did just before
    // it ended (its last log line, a file it wrote) still counts.
    (void)QTest::qWaitFor([&] { return condition() || !isRunning(); }, timeoutMs);
    if (condition())
        return true;
    fail(isRunning() ? QStringLiteral("waited %1 ms in vain; ").arg(timeoutMs) : QString(), file,
         line);
    return false;
}

bool ProgramWatch::signal(int number, const char *file, int line)
{
    // processId() is 0 once the process has ended, and kill(0, …) would signal the test's
    // own process group.
    const qint64 id = isRunning() ? m_process->processId() : 0;
    if (id > 0 && ::kill(pid_t(id), number) == 0)
        return true;
    fail(QStringLiteral("signal %1 not sent: ").arg(number), file, line);
    return false;
}

QString ProgramWatch::describe()
{
    readOutput();
    const QString name
        = m_process ? QFileInfo(m_process->program()).fileName() : QStringLiteral("the program");
    QString text;
    if (m_ended && m_exitStatus == QProcess::CrashExit)
        text = QStringLiteral("%1 was killed by signal %2 (%3)")
                   .arg(name)
                   .arg(m_exitCode)
                   .arg(QString::fromLocal8Bit(strsignal(m_exitCode)));
    else if (m_ended)
        text = QStringLiteral("%1 ended with exit code %2").arg(name).arg(m_exitCode);
    else if (isRunning())
        text = QStringLiteral("%1 runs").arg(name);
    else
        text = QStringLiteral("%1 never ran: %2")
                   .arg(name, m_process ? m_process->errorString() : QStringLiteral("gone"));

    text += QStringLiteral("; the last lines of its output:\n")
        + (m_output.trimmed().isEmpty() ? QStringLiteral("(none)") : lastLines(m_output));
    if (!m_logFile.isEmpty()) {
        const QByteArray log = tailOf(m_logFile);
        text += QStringLiteral("\nand of its log %1:\n%2")
                    .arg(m_logFile,
                         log.trimmed().isEmpty() ? QStringLiteral("(none)") : lastLines(log));
    }
    return text;
}

void ProgramWatch::readOutput()
{
    if (!m_process)
        return;
    m_output += m_process->readAllStandardOutput();
    m_output += m_process->readAllStandardError();
    if (m_output.size() > kKeptBytes)
        m_output = m_output.right(kKeptBytes);
}

void ProgramWatch::fail(const QString &what, const char *file, int line)
{
    QTest::qFail(qPrintable(what + describe()), file, line);
}
