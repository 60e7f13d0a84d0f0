#include "app/PICReplyParser.h"

#include <QDebug>

#include <utility>

namespace {

struct Prefix
{
    const char *text;
    PICReplyParser::Kind kind;
    bool needsCarriageReturn;
};

// Tested in this order; the first match wins.
constexpr Prefix kPrefixes[] = {
    { "KB", PICReplyParser::Kind::Keys, false },
    { "OK", PICReplyParser::Kind::Restarted, false },
    { "HB", PICReplyParser::Kind::Heartbeat, false },
    { "WDT ON", PICReplyParser::Kind::WatchdogOn, false },
    { "MV", PICReplyParser::Kind::MainVersion, true },
    { "BV", PICReplyParser::Kind::BootVersion, true },
    { "OFFSET", PICReplyParser::Kind::Offset, true },
    { "BC", PICReplyParser::Kind::I2CCrash, true },
    { "RC", PICReplyParser::Kind::ResetCause, true },
};

// The first entry whose prefix starts line, or none.
const Prefix *prefixOf(const QString &line)
{
    for (const Prefix &prefix : kPrefixes) {
        if (line.startsWith(QLatin1String(prefix.text)))
            return &prefix;
    }
    return nullptr;
}

// A kept start and what completes it; most lines have no kept start and are not copied.
template<typename Text> Text joined(const Text &start, const Text &rest)
{
    return start.isEmpty() ? rest : start + rest;
}

void warnDropped(qsizetype size)
{
    qWarning() << "PICCommunication:: Dropped an unterminated reply of" << size << "characters";
}

} // namespace

QList<PICReplyParser::Reply> PICReplyParser::parse(const QByteArray &data)
{
    QList<Reply> replies;
    const QList<QByteArray> parts = data.split('\n');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QByteArray &part = parts.at(i);
        // Decoded once whole: a character that the read cut in two is read right.
        const QByteArray bytes = joined(std::exchange(unended, {}), part);
        // A line whose end has not arrived waits, unless its carriage return already has.
        const bool lineEnded = i + 1 < parts.size() || bytes.endsWith('\r');
        if (!lineEnded) {
            keepUnended(bytes);
            if (!part.isEmpty())
                replies << Reply { part, Kind::Pending, QString() };
            break;
        }
        if (bytes.isEmpty())
            continue;
        const Reply reply = complete(part, bytes);
        replies << reply;
        if (reply.kind == Kind::WatchdogOn)
            break;
    }
    return replies;
}

QList<PICReplyParser::Reply> PICReplyParser::flush()
{
    if (unended.isEmpty())
        return {};
    return { complete(QByteArray(), std::exchange(unended, {})) };
}

void PICReplyParser::clear()
{
    unended.clear();
    tail.clear();
}

void PICReplyParser::keepUnended(const QByteArray &bytes)
{
    const qsizetype size = tail.size() + bytes.size();
    if (size > kMaxPendingReply) {
        // Only a reply is worth a line (a tail is one): noise on the line, a wrong baud
        // rate say, would log for as long as it lasts.
        if (!tail.isEmpty() || prefixOf(QString::fromUtf8(bytes)))
            warnDropped(size);
        tail.clear();
        return;
    }
    unended = bytes;
}

PICReplyParser::Reply PICReplyParser::complete(const QByteArray &received, const QByteArray &bytes)
{
    Reply reply { received, Kind::Ignored,
                  joined(std::exchange(tail, {}), QString::fromUtf8(bytes)) };
    const Prefix *prefix = prefixOf(reply.line);
    if (!prefix)
        return reply;
    reply.kind = prefix->kind;
    if (prefix->needsCarriageReturn && !reply.line.endsWith(QLatin1Char('\r'))) {
        reply.kind = Kind::Pending;
        if (reply.line.size() > kMaxPendingReply) {
            warnDropped(reply.line.size());
            reply.kind = Kind::Ignored;
        } else {
            tail = reply.line;
        }
    }
    return reply;
}

int PICReplyParser::number(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}
