#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Records every log message, from any thread, while it lives; nothing is printed.
class LogCapture
{
public:
    struct Entry
    {
        QtMsgType type;
        QString text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    [[nodiscard]] QList<Entry> entries() const;
    // The texts of every message, in order.
    [[nodiscard]] QStringList texts() const;
    // The texts of the messages of one level, in order.
    [[nodiscard]] QStringList texts(QtMsgType type) const;
    [[nodiscard]] int count(const QString &text) const;
    void clear();
};
