#pragma once

// The process-wide message handler: every qDebug/qInfo/qWarning/qCritical/qFatal
// becomes one line in the event log of the day (or the temporary log until the clock
// has been set from the network); critical messages also go to the critical log.

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

class QTextStream;

inline const QString LOG_NAME_START = QStringLiteral("event_log_");
inline const QString LOG_FOLDER = QStringLiteral("/opt/Zelvo/www/logs/event_logs/");
inline const QString LOG_NAME_TEMP = QStringLiteral("/opt/Zelvo/www/logs/event_logs/temp.log");
inline const QString LOG_NAME_CRITICAL = QStringLiteral("/opt/Zelvo/critical.log");
inline const QString LOG_NAME_INTERNAL = QStringLiteral("internal.log");

// Every line costs a whole-disk sync, so while the program runs every line passes the
// log budget (LogBudget): per call site or category, with a backstop over all of them.
// The lines of start-up and of shut-down always reach the log, and so does the reason of
// a quit or restart, which is logged once the shut-down has begun. A process starts in
// StartUp.
enum class LogPhase { StartUp, Running, ShutDown };
void SetLogPhase(LogPhase phase);

// A log file above this size is cut back to kLogKeepBytes before the next line.
constexpr qint64 kLogSizeLimit = 10000000;
constexpr qint64 kLogKeepBytes = 1000000;

void ZelvoInternalLog(QtMsgType type, const QMessageLogContext &context, const QString &message);

// The file the next event-log line goes to.
QString GetLogFilePath();

// Writes one event-log line to stream unless message repeats the last one written.
void WriteLogFile(QTextStream &stream, QtMsgType type, const QMessageLogContext &context,
                  const QString &message);

// The system clock has been set from the network: the temporary log moves into the
// dated log of today, or into the one where a move that was cut off began.
void SetTimeValid(bool valid);

// Forgets the date, folder state, last message, clock validity, phase and budget, as at
// process start.
void ResetLogWriter();

// Tells whether the lines this thread logs while it lives reached the log: a line that the
// budget leaves out makes written() false. For callers whose bookkeeping rests on their
// line, such as a lasting condition, which counts its line as logged only once it was.
// Another message handler (a test's) leaves every line written.
class LogReceipt
{
public:
    LogReceipt();
    LogReceipt(const LogReceipt &) = delete;
    LogReceipt &operator=(const LogReceipt &) = delete;
    [[nodiscard]] bool written() const;

private:
    quint64 m_leftOutBefore;
};

// The checks of one input that outside peers can repeat log in the input's category, so
// that its lines count as one source in the log's budget whatever their call site: a
// flood of it costs one source's lines however many checks it reaches. What a line says
// stays as it is; the category shows only in the summary of the lines left out.
// Such a category asks the budget before a line is formatted: when the line would be
// left out (about this thread's LogKey, if any), it is counted so at once and
// qCDebug/qCInfo/qCWarning find the category disabled, so the stream is never built.
// Each call of the category's function asks for one line: call it through those macros
// only. Not for critical lines, which must reach the critical log even when left out.
Q_DECLARE_LOGGING_CATEGORY(lcDisplayNetwork) // the display network's datagrams
Q_DECLARE_LOGGING_CATEGORY(lcHttpPeers) // connections to the HTTP server

// Defines an input's category function: name() answers the category categoryName
// ("zelvo." and the input) while the budget would take a line of it, else a disabled one.
#define ZELVO_INPUT_LOGGING_CATEGORY(name, categoryName)                                           \
    const QLoggingCategory &name()                                                                 \
    {                                                                                              \
        static const QLoggingCategory category(categoryName);                                      \
        return LogInputCategory(category);                                                         \
    }
[[nodiscard]] const QLoggingCategory &LogInputCategory(const QLoggingCategory &category);

// The lines this thread logs while it lives are about key (a peer's address, say): within
// their source's budget, at most one line per key a minute (LogBudget::kKeyPeriodMs).
class LogKey
{
public:
    explicit LogKey(QString key);
    ~LogKey();
    LogKey(const LogKey &) = delete;
    LogKey &operator=(const LogKey &) = delete;

private:
    const QString m_key;
    const QString *const m_outer;
};
