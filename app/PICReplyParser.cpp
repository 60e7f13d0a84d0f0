#include "app/PICReplyParser.h"

#include <QDebug>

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

} // namespace

QList<PICReplyParser::Reply> PICReplyParser::parse(const QByteArray &data)
{
    QList<Reply> replies;
    const QStringList parts = QString::fromUtf8(data).split(QLatin1Char('\n'));
    for (const QString &part : parts) {
        if (part.isEmpty())
            continue;
        Reply reply { part, Kind::Ignored, tail + part };
        tail.clear();

        for (const Prefix &prefix : kPrefixes) {
            if (!reply.line.startsWith(QLatin1String(prefix.text)))
                continue;
            reply.kind = prefix.kind;
            if (prefix.needsCarriageReturn && !reply.line.endsWith(QLatin1Char('\r'))) {
                reply.kind = Kind::Pending;
                if (reply.line.size() > kMaxPendingReply) {
                    qWarning() << "PICCommunication:: Dropped an unterminated reply of"
                               << reply.line.size() << "characters";
                    reply.kind = Kind::Ignored;
                } else {
                    tail = reply.line;
                }
            }
            break;
        }

        replies << reply;
        if (reply.kind == Kind::WatchdogOn)
            break;
    }
    return replies;
}

int PICReplyParser::number(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}
