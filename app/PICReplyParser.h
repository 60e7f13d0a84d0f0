#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Cuts the microcontroller's replies out of the bytes of its reads. Replies are lines that
// begin with a fixed prefix; those that carry a value must end with a carriage return, and
// one that has not yet ended waits for the next line. A serial read hands over whatever
// has arrived, so a reply can be cut anywhere: the bytes after a read's last line feed are
// kept until the next read completes them, or until the line has been quiet long enough
// to take them as whole (flush()).
class PICReplyParser
{
public:
    enum class Kind {
        Ignored, // no known prefix
        Pending, // not whole yet: no line end, or a value reply without its carriage return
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
        QByteArray received; // the piece of the read, for the serial log; empty: nothing arrived
        Kind kind = Kind::Ignored;
        QString line; // the whole reply, with a waiting start joined in front
    };

    // A waiting reply longer than this is no reply: it is dropped with a warning.
    static constexpr int kMaxPendingReply = 256;

    // The non-empty pieces of one read in order, each with what it completes; a line feed
    // that completes a kept start gives a reply with nothing received.
    [[nodiscard]] QList<Reply> parse(const QByteArray &data);

    // The line has been quiet: a kept start with no line end is taken as a whole reply
    // (a microcontroller that ends no line is still heard). Nothing when none is kept.
    [[nodiscard]] QList<Reply> flush();

    // Bytes of a line wait for their end.
    [[nodiscard]] bool keepsUnendedLine() const { return !unended.isEmpty(); }

    // Forgets what waits for its end: the line starts over (the microcontroller restarts).
    void clear();

    // A decimal number in a reply; white space around it is ignored, and anything that
    // is not a 32-bit decimal integer counts as 0.
    [[nodiscard]] static int number(const QString &text);

private:
    [[nodiscard]] Reply complete(const QByteArray &received, const QByteArray &bytes);
    void keepUnended(const QByteArray &bytes);

    QByteArray unended; // the bytes after the last line feed
    QString tail; // a whole line of a value reply still without its carriage return
};
