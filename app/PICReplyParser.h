#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Cuts the microcontroller's replies out of the bytes of one read. Replies are lines
// that begin with a fixed prefix; those that carry a value must end with a carriage
// return, and one that has not yet ended waits for the next line.
class PICReplyParser
{
public:
    enum class Kind {
        Ignored, // no known prefix
        Pending, // a value reply without its carriage return yet
        Keys, // "KB": the pressed keys
        Restarted, // "OK": the microcontroller has started again
        Heartbeat, // "HB"
        WatchdogOn, // "WDT ON": the rest of the read is dropped
        MainVersion, // "MV"
        BootVersion, // "BV"
        Offset, // "OFFSET"
        I2CCrash, // "BC"
        ResetCause, // "RC"
    };

    struct Reply
    {
        QString received; // the piece as it arrived, for the serial log
        Kind kind = Kind::Ignored;
        QString line; // the whole reply, with a waiting start joined in front
    };

    // A waiting reply longer than this is no reply: it is dropped with a warning.
    static constexpr int kMaxPendingReply = 256;

    // The non-empty pieces of one read, in order, each with what it means.
    [[nodiscard]] QList<Reply> parse(const QByteArray &data);

    // A decimal number in a reply; white space around it is ignored, and anything that
    // is not a 32-bit decimal integer counts as 0.
    [[nodiscard]] static int number(const QString &text);

private:
    QString tail;
};
