#include "data/Logger.h"

#include "data/LogBudget.h"
#include "data/LogLineEnds.h"
#include "data/Seams.h"
#include "data/TemporaryLogMove.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QTextStream>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

enum class FolderStatus { Unchecked = 0, Present = 1, Failed = 2 };

struct LogWriterState
{
    QMutex mutex;
    QString currentLogDate;
    FolderStatus folderStatus = FolderStatus::Unchecked;
    bool timeIsValid = false;
    // The clock is valid but the temporary log's move was refused: lines go on behind the
    // temporary log's until it moves.
    bool movePending = false;
    CutLineEnds cutLineEnds;
    TemporaryLogMove move { cutLineEnds };
    QString lastLoggedMessage;
    // The last message offered, written or left out: a critical message that repeats it is
    // not written to the critical log again.
    QString lastOfferedMessage;
    bool timerStarted = false;
    qint64 timerStartMs = 0;
    LogPhase phase = LogPhase::StartUp;
    LogBudget budget;
    bool summaryTimerArmed = false;
    // Counts the resets, so that a summary timer armed before one does nothing.
    quint64 generation = 0;
};

LogWriterState &state()
{
    static LogWriterState s;
    return s;
}

// Lines the budget left out of those this thread logged, for LogReceipt.
thread_local quint64 t_leftOutLines = 0;
// What the lines this thread logs are about, for LogKey.
thread_local const QString *t_logKey = nullptr;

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

enum class EventLog { Temporary, Dated };

// The event log's file of today, or LOG_NAME_INTERNAL while its folder cannot be made.
QString eventLogPathLocked(LogWriterState &s, EventLog log)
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
    if (log == EventLog::Temporary)
        return Home::resolve(LOG_NAME_TEMP);
    return QDir(folder).absoluteFilePath(LOG_NAME_START + date + QStringLiteral(".log"));
}

// Lines go to the temporary log until the clock is valid and the temporary lines stand in
// the dated log, so that the dated log keeps them in time order.
QString logFilePathLocked(LogWriterState &s)
{
    const bool dated = s.timeIsValid && !s.movePending;
    return eventLogPathLocked(s, dated ? EventLog::Dated : EventLog::Temporary);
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

// Unbuffered, so that what the disk refused shows at once and no refused write waits in
// a buffer that closing the file would write later.
constexpr QIODevice::OpenMode kAppendLine
    = QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered;

// What a full disk took only part of is taken back, so that a log holds whole lines and
// the first one written once there is room again does not run on from a cut one.
WriteEnd takeBackUnlessWhole(QFile &file, qint64 sizeBefore, bool whole)
{
    if (whole)
        return WriteEnd::Whole;
    return file.resize(sizeBefore) ? WriteEnd::TakenBack : WriteEnd::Cut;
}

// Appends to the log at path what write puts in (false when the disk refused any of it),
// on a line of its own, and keeps the log ending in a whole line where the disk lets it.
template<typename Write> void appendLinesLocked(LogWriterState &s, const QString &path, Write write)
{
    QFile file(path);
    if (!file.open(kAppendLine))
        return;
    capSize(file);
    const qint64 sizeBefore = file.size();
    const QByteArray lead = s.cutLineEnds.lead(path);
    const bool whole = (lead.isEmpty() || file.write(lead) == lead.size()) && write(file);
    s.cutLineEnds.record(path, takeBackUnlessWhole(file, sizeBefore, whole));
}

void appendCritical(LogWriterState &s, const QString &message)
{
    const QString date = s.timeIsValid ? today().toString(QStringLiteral("yyyy MM dd"))
                                       : QStringLiteral("Unkown day");
    const QByteArray entry = (QStringLiteral("===== ") + date + QStringLiteral(" =====\n") + message
                              + QLatin1Char('\n'))
                                 .toUtf8();
    appendLinesLocked(s, Home::resolve(LOG_NAME_CRITICAL),
                      [&](QFile &file) { return file.write(entry) == entry.size(); });
}

// Every new critical message goes to the critical log, also one that the budget leaves out
// of the event log: the critical log costs no sync.
bool isNewCriticalLocked(const LogWriterState &s, QtMsgType type, const QString &message)
{
    return type == QtCriticalMsg && message != s.lastLoggedMessage
        && message != s.lastOfferedMessage;
}

// The temporary log's lines move into the dated log, and are removed only once they stand
// there: true once they do (or there are none), false when the disk refused.
bool moveLocked(LogWriterState &s, TemporaryLogMove::Try when)
{
    return s.move.run(when, [&s] { return eventLogPathLocked(s, EventLog::Dated); });
}

void appendLocked(LogWriterState &s, QtMsgType type, const QMessageLogContext &context,
                  const QString &message)
{
    // A refused move is tried again before a line written behind it, once due; a repeat
    // writes nothing, the move included.
    if (s.movePending && message != s.lastLoggedMessage)
        s.movePending = !moveLocked(s, TemporaryLogMove::Try::WhenDue);
    QString path = logFilePathLocked(s);
    // Where a new temporary log would stand beside the note of an ended move that the disk
    // would not remove, its lines go to the fallback log: the note must never act on them.
    if (!s.move.mayWriteTo(path))
        path = LOG_NAME_INTERNAL;
    if (isNewCriticalLocked(s, type, message))
        appendCritical(s, message);

    appendLinesLocked(s, path, [&](QFile &file) {
        bool whole = true;
        if (s.folderStatus == FolderStatus::Failed) {
            const QByteArray note = QByteArrayLiteral("Error creating log folder.");
            whole = file.write(note) == note.size();
            s.folderStatus = FolderStatus::Unchecked;
        }
        QTextStream stream(&file);
        writeLineLocked(s, stream, type, context, message);
        return whole && stream.status() == QTextStream::Ok;
    });
}

// Categories whose lines count as one source: Qt's, and the inputs' of ours.
bool isOneSource(const char *category)
{
    return std::strncmp(category, "qt.", 3) == 0 || std::strncmp(category, "zelvo.", 6) == 0;
}

// A line's source: its call site, or its category (Qt's own messages carry no file, as Qt
// is built without the context, or come from Qt's categories), named so in the summary.
QString sourceOf(const QMessageLogContext &context)
{
    const char *category = context.category ? context.category : "default";
    if (context.file && *context.file && !isOneSource(category))
        return QString::fromUtf8(context.file) + QLatin1Char(':') + QString::number(context.line);
    if (std::strcmp(category, "default") == 0)
        return QStringLiteral("Qt (default category)");
    return QString::fromUtf8(category);
}

QString currentKey()
{
    return t_logKey ? *t_logKey : QString();
}

// A repeat writes nothing and costs nothing; a fatal line always passes. Critical lines
// are spared the backstop, not their own source's budget: a flood of them could
// otherwise still wear out the flash.
bool passesBudgetLocked(LogWriterState &s, QtMsgType type, const QMessageLogContext &context,
                        const QString &message)
{
    if (s.phase != LogPhase::Running || type == QtFatalMsg || message == s.lastLoggedMessage)
        return true;
    const LogBudget::Line line { sourceOf(context), currentKey(), type == QtCriticalMsg };
    return s.budget.take(line, Clock::current().monotonicMs());
}

// The summary of the lines left out (when it is due, or whatever is pending), straight
// into the log.
void writeSummaryLocked(LogWriterState &s, bool onlyWhenDue)
{
    if (onlyWhenDue && !s.budget.summaryDue(Clock::current().monotonicMs()))
        return;
    const QString summary = s.budget.takeSummary(Clock::current().monotonicMs());
    if (!summary.isEmpty())
        appendLocked(s, QtWarningMsg, QMessageLogContext(), summary);
}

void writeSummaryOnTimer(quint64 generation)
{
    const HandlerGuard guard;
    LogWriterState &s = state();
    QMutexLocker lock(&s.mutex);
    if (generation != s.generation)
        return;
    s.summaryTimerArmed = false;
    writeSummaryLocked(s, false);
}

// The summary comes even when the flood stops and nothing else is logged. The timer
// starts on the GUI thread, whichever thread logs.
void armSummaryTimerLocked(LogWriterState &s)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (s.summaryTimerArmed || !app)
        return;
    s.summaryTimerArmed = true;
    const quint64 generation = s.generation;
    QMetaObject::invokeMethod(
        app,
        [app, generation] {
            QTimer::singleShot(int(LogBudget::kReportPeriodMs), app,
                               [generation] { writeSummaryOnTimer(generation); });
        },
        Qt::QueuedConnection);
}

// Where an input's line goes when the budget would leave it out: nowhere, unformatted.
// Rules set at run time (QLoggingCategory::setFilterRules) could enable it again; the
// program sets none.
const QLoggingCategory &disabledCategory()
{
    static QLoggingCategory disabled("zelvo.disabled");
    static const bool off = [] {
        for (const QtMsgType type : { QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg })
            disabled.setEnabled(type, false);
        return true;
    }();
    Q_UNUSED(off);
    return disabled;
}

// Asks the budget for a line of an input's category before it is formatted; a line left
// out is counted as one that reached the handler is.
bool inputLineDue(const QLoggingCategory &category)
{
    if (t_inHandler)
        return false; // the handler would drop it
    const HandlerGuard guard;
    LogWriterState &s = state();
    QMutexLocker lock(&s.mutex);
    if (s.phase != LogPhase::Running)
        return true;
    const LogBudget::Line line { QString::fromUtf8(category.categoryName()), currentKey() };
    if (s.budget.ask(line, Clock::current().monotonicMs()))
        return true;
    ++t_leftOutLines;
    armSummaryTimerLocked(s);
    return false;
}

} // namespace

ZELVO_INPUT_LOGGING_CATEGORY(lcDisplayNetwork, "zelvo.network.datagrams")
ZELVO_INPUT_LOGGING_CATEGORY(lcHttpPeers, "zelvo.web.peers")

const QLoggingCategory &LogInputCategory(const QLoggingCategory &category)
{
    return inputLineDue(category) ? category : disabledCategory();
}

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

        const bool passes = passesBudgetLocked(s, type, context, message);
        writeSummaryLocked(s, true);
        if (passes) {
            appendLocked(s, type, context, message);
        } else {
            ++t_leftOutLines;
            if (isNewCriticalLocked(s, type, message))
                appendCritical(s, message);
            armSummaryTimerLocked(s);
        }
        s.lastOfferedMessage = message;
    }
    if (type == QtFatalMsg)
        std::abort();
}

void SetLogPhase(LogPhase phase)
{
    const HandlerGuard guard;
    LogWriterState &s = state();
    QMutexLocker lock(&s.mutex);
    // What the flood left out is told before the lines of shut-down.
    if (phase == LogPhase::ShutDown)
        writeSummaryLocked(s, false);
    s.phase = phase;
}

void SetTimeValid(bool valid)
{
    const HandlerGuard guard;
    LogWriterState &s = state();
    QMutexLocker lock(&s.mutex);
    s.timeIsValid = valid;
    // A refused move is tried again before later lines, and at the next start's clock.
    s.movePending = valid && !moveLocked(s, TemporaryLogMove::Try::Now);
}

void ResetLogWriter()
{
    LogWriterState &s = state();
    QMutexLocker lock(&s.mutex);
    s.currentLogDate.clear();
    s.folderStatus = FolderStatus::Unchecked;
    s.timeIsValid = false;
    s.movePending = false;
    s.move.reset();
    s.cutLineEnds.clear();
    s.lastLoggedMessage.clear();
    s.lastOfferedMessage.clear();
    s.timerStarted = false;
    s.timerStartMs = 0;
    s.phase = LogPhase::StartUp;
    s.budget.reset();
    s.summaryTimerArmed = false;
    ++s.generation;
}

LogReceipt::LogReceipt()
    : m_leftOutBefore(t_leftOutLines)
{
}

bool LogReceipt::written() const
{
    return t_leftOutLines == m_leftOutBefore;
}

LogKey::LogKey(QString key)
    : m_key(std::move(key))
    , m_outer(t_logKey)
{
    t_logKey = &m_key;
}

LogKey::~LogKey()
{
    t_logKey = m_outer;
}
