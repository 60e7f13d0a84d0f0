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

// Forgets the date, folder state, last message and clock validity, as at process start.
void ResetLogWriter();
