#include "data/Logger.h"

#include "data/LogBudget.h"
#include "data/Seams.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QTextStream>

#include <cstdlib>

namespace {

enum class FolderStatus { Unchecked = 0, Present = 1, Failed = 2 };

// Set while this thread writes the budget's own summary, which always passes.
thread_local bool t_writingSummary = false;

LogBudget makeBudget()
{
    return LogBudget(kLogLinesPerSecond, kLogBurstLines, kLogReportPeriodMs,
                     QStringLiteral("lines"), [](const QString &summary) {
                         // Straight to the writer, whichever handler is installed.
                         t_writingSummary = true;
                         ZelvoInternalLog(QtWarningMsg, QMessageLogContext(), summary);
                         t_writingSummary = false;
                     });
}

struct LogWriterState
{
    QMutex mutex;
    QString currentLogDate;
    FolderStatus folderStatus = FolderStatus::Unchecked;
    bool timeIsValid = false;
    QString lastLoggedMessage;
    bool timerStarted = false;
    qint64 timerStartMs = 0;
    LogPhase phase = LogPhase::StartUp;
    LogBudget budget = makeBudget();
};

LogWriterState &state()
{
    static LogWriterState s;
    return s;
}

// Set while this thread is inside the handler: a message raised by the handler's own
// work (a Qt warning from QFile, say) is dropped instead of deadlocking on the mutex.
thread_local bool t_inHandler = false;

// Marks this thread as inside the log writer while the mutex is held.
class HandlerGuard
{
public:
    HandlerGuard() { t_inHandler = true; }
    ~HandlerGuard() { t_inHandler = false; }
    HandlerGuard(const HandlerGuard &) = delete;
    HandlerGuard &operator=(const HandlerGuard &) = delete;
};

QDate today()
{
    return QDateTime::fromMSecsSinceEpoch(Clock::current().wallMs()).date();
}

QString timeStamp(const LogWriterState &s)
{
    const qint64 elapsed = s.timerStarted ? Clock::current().monotonicMs() - s.timerStartMs : 0;
    return QStringLiteral("%1:%2:%3")
        .arg((elapsed / 3600000) % 24, 2, 10, QLatin1Char('0'))
        .arg((elapsed / 60000) % 60, 2, 10, QLatin1Char('0'))
        .arg((elapsed / 1000) % 60, 2, 10, QLatin1Char('0'));
}

QString contextSuffix(const QMessageLogContext &context)
{
    return QStringLiteral(" (%1:%2, %3)")
        .arg(QString::fromUtf8(context.file ? context.file : ""))
        .arg(context.line)
        .arg(QString::fromUtf8(context.function ? context.function : ""));
}

QString composeLine(const LogWriterState &s, QtMsgType type, const QMessageLogContext &context,
                    const QString &message)
{
    const QString time = timeStamp(s);
    switch (type) {
    case QtDebugMsg:
        return time + QStringLiteral(" - Debug: ") + message + contextSuffix(context)
            + QLatin1Char('\n');
    case QtInfoMsg:
        return time + QStringLiteral(" - Info: ") + message + QLatin1Char('\n');
    case QtWarningMsg:
        return time + QStringLiteral(" - Warning: ") + message + QLatin1Char('\n');
    case QtCriticalMsg:
        return time + QStringLiteral(" - Critical: ") + message + contextSuffix(context)
            + QLatin1Char('\n');
    case QtFatalMsg:
        return time + QStringLiteral(" - Fatal: ") + message + contextSuffix(context)
            + QLatin1Char('\n');
    }
    return time + QStringLiteral(" - ") + message + QLatin1Char('\n');
}

QString logFilePathLocked(LogWriterState &s)
{
    const QString date = today().toString(QStringLiteral("yyyy_MM_dd"));
    if (date != s.currentLogDate) {
        s.currentLogDate = date;
        s.folderStatus = FolderStatus::Unchecked;
    }
    const QString folder = Home::resolve(LOG_FOLDER);
    if (s.folderStatus == FolderStatus::Unchecked) {
        if (!QDir(folder).exists() && !QDir().mkpath(folder)) {
            s.folderStatus = FolderStatus::Failed;
            return LOG_NAME_INTERNAL;
        }
        s.folderStatus = FolderStatus::Present;
        s.timerStarted = true;
        s.timerStartMs = Clock::current().monotonicMs();
    }
    if (s.folderStatus == FolderStatus::Failed)
        return LOG_NAME_INTERNAL;
    if (!s.timeIsValid)
        return Home::resolve(LOG_NAME_TEMP);
    return QDir(folder).absoluteFilePath(LOG_NAME_START + date + QStringLiteral(".log"));
}

// Keeps a log from filling the storage: above the limit it is cut back and noted.
void capSize(QFile &file)
{
    if (file.size() <= kLogSizeLimit)
        return;
    file.resize(kLogKeepBytes);
    file.seek(kLogKeepBytes);
    file.write(QByteArrayLiteral("Log size exceeded the limit of ")
               + QByteArray::number(kLogSizeLimit)
               + QByteArrayLiteral(" bytes and has been truncated."));
}

bool writeLineLocked(LogWriterState &s, QTextStream &stream, QtMsgType type,
                     const QMessageLogContext &context, const QString &message)
{
    if (message == s.lastLoggedMessage)
        return false;
    s.lastLoggedMessage = message;
    stream << composeLine(s, type, context, message);
    stream.flush();
    DiskSync::current().syncAll();
    return true;
}

void appendCritical(const LogWriterState &s, const QString &message)
{
    QFile file(Home::resolve(LOG_NAME_CRITICAL));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    capSize(file);
    const QString date = s.timeIsValid ? today().toString(QStringLiteral("yyyy MM dd"))
                                       : QStringLiteral("Unkown day");
    file.write(
        (QStringLiteral("===== ") + date + QStringLiteral(" =====\n") + message + QLatin1Char('\n'))
            .toUtf8());
}

void appendLocked(LogWriterState &s, QtMsgType type, const QMessageLogContext &context,
                  const QString &message)
{
    const QString path = logFilePathLocked(s);
    if (type == QtCriticalMsg && message != s.lastLoggedMessage)
        appendCritical(s, message);

    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        capSize(file);
        if (s.folderStatus == FolderStatus::Failed) {
            file.write(QByteArrayLiteral("Error creating log folder."));
            s.folderStatus = FolderStatus::Unchecked;
        }
        QTextStream stream(&file);
        writeLineLocked(s, stream, type, context, message);
        file.close();
    }
}

// A repeat writes nothing and costs nothing; the summary and a fatal line always pass.
bool passesBudgetLocked(LogWriterState &s, QtMsgType type, const QString &message)
{
    if (s.phase != LogPhase::Running || t_writingSummary || type == QtFatalMsg
        || message == s.lastLoggedMessage)
        return true;
    return s.budget.take();
}

} // namespace

QString GetLogFilePath()
{
    const HandlerGuard guard;
    LogWriterState &s = state();
    QMutexLocker lock(&s.mutex);
    return logFilePathLocked(s);
}

void WriteLogFile(QTextStream &stream, QtMsgType type, const QMessageLogContext &context,
                  const QString &message)
{
    const HandlerGuard guard;
    LogWriterState &s = state();
    QMutexLocker lock(&s.mutex);
    writeLineLocked(s, stream, type, context, message);
}

void ZelvoInternalLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (t_inHandler) {
        if (type == QtFatalMsg)
            std::abort();
        return;
    }
    {
        const HandlerGuard guard;
        LogWriterState &s = state();
        QMutexLocker lock(&s.mutex);

        const bool passes = passesBudgetLocked(s, type, message);
        if (s.phase == LogPhase::Running) {
            const QString summary = s.budget.dueSummary();
            if (!summary.isEmpty())
                appendLocked(s, QtWarningMsg, QMessageLogContext(), summary);
        }
        if (passes)
            appendLocked(s, type, context, message);
    }
    if (type == QtFatalMsg)
        std::abort();
}

void SetLogPhase(LogPhase phase)
{
    LogWriterState &s = state();
    {
        const HandlerGuard guard;
        QMutexLocker lock(&s.mutex);
        s.phase = phase;
    }
    // What the flood left out is told before the lines of shut-down.
    if (phase == LogPhase::ShutDown)
        s.budget.report();
}

void SetTimeValid(bool valid)
{
    const HandlerGuard guard;
    LogWriterState &s = state();
    QMutexLocker lock(&s.mutex);
    s.timeIsValid = valid;
    if (!valid)
        return;

    QFile temp(Home::resolve(LOG_NAME_TEMP));
    if (!temp.exists() || !temp.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QFile dated(logFilePathLocked(s));
    // The temporary lines are removed only once they stand in the dated log.
    if (!dated.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    QTextStream in(&temp);
    QTextStream out(&dated);
    while (!in.atEnd())
        out << in.readLine() << '\n';
    out.flush();
    dated.close();
    temp.close();
    temp.remove();
}

void ResetLogWriter()
{
    LogWriterState &s = state();
    QMutexLocker lock(&s.mutex);
    s.currentLogDate.clear();
    s.folderStatus = FolderStatus::Unchecked;
    s.timeIsValid = false;
    s.lastLoggedMessage.clear();
    s.timerStarted = false;
    s.timerStartMs = 0;
    s.phase = LogPhase::StartUp;
    s.budget.reset();
}
