#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtMessageHandler>

// Records every Qt log message while it lives, in place of the installed handler (which
// it restores afterwards). For tests that assert a message, or that nothing was logged.
class LogCapture
{
public:
    struct Entry
    {
        QtMsgType type;
        QString message;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    [[nodiscard]] QList<Entry> entries() const;
    // "Info: message" per entry, in order; the level names are Qt's own.
    [[nodiscard]] QStringList lines() const;
    // The messages, in order: all of them, or those of one level.
    [[nodiscard]] QStringList texts() const;
    [[nodiscard]] QStringList texts(QtMsgType type) const;
    [[nodiscard]] int count(const QString &message) const;
    void clear();

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    mutable QMutex m_mutex;
    QList<Entry> m_entries;
    QtMessageHandler m_previous;
    LogCapture *m_outer;
};
