#pragma once

// The process-wide message handler: every qDebug/qInfo/qWarning/qCritical/qFatal
// becomes one line in the event log of the day (or the temporary log until the clock
// has been set from the network); critical messages also go to the critical log.

#include <QString>
#include <QtGlobal>

class QTextStream;

inline const QString LOG_NAME_START = QStringLiteral("event_log_");
inline const QString LOG_FOLDER = QStringLiteral("/opt/Zelvo/www/logs/event_logs/");
inline const QString LOG_NAME_TEMP = QStringLiteral("/opt/Zelvo/www/logs/event_logs/temp.log");
inline const QString LOG_NAME_CRITICAL = QStringLiteral("/opt/Zelvo/critical.log");
inline const QString LOG_NAME_INTERNAL = QStringLiteral("internal.log");

// Every line costs a whole-disk sync, so while the program runs the lines pass under one
// budget: a burst of kLogBurstLines, then kLogLinesPerSecond on average, so that even a
// minute of flood stays under a line a second. The lines left out are counted and
// reported in one line per kLogReportPeriodMs.
constexpr double kLogLinesPerSecond = 0.5;
constexpr int kLogBurstLines = 20;
constexpr qint64 kLogReportPeriodMs = 60000;

// The lines of start-up and of shut-down always reach the log; the budget holds only
// while the program runs. A process starts in StartUp.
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
// dated log of today.
void SetTimeValid(bool valid);

// Forgets the date, folder state, last message, clock validity, phase and budget, as at
// process start.
void ResetLogWriter();
