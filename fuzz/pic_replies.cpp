// Feeds arbitrary bytes to the microcontroller's reply parser as a series of reads.
// Input layout: the byte 0x1F ends one read (the serial port hands over whatever has
// arrived, so a reply can be cut anywhere); the last read needs no end.

#include "app/PICReplyParser.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QtMessageHandler previous = qInstallMessageHandler(quiet);
    Q_UNUSED(previous);

    PICReplyParser parser;
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const QByteArray &read : input.split('\x1f')) {
        const QList<PICReplyParser::Reply> replies = parser.parse(read);
        for (qsizetype i = 0; i < replies.size(); ++i) {
            const PICReplyParser::Reply &reply = replies.at(i);
            // A waiting start is bounded, whatever the microcontroller sends.
            if (reply.line.size() > PICReplyParser::kMaxPendingReply + reply.received.size())
                std::abort();
            if (reply.received.isEmpty())
                std::abort();
            // "WDT ON" ends the read.
            if (reply.kind == PICReplyParser::Kind::WatchdogOn && i != replies.size() - 1)
                std::abort();
            if (reply.kind == PICReplyParser::Kind::Keys
                || reply.kind == PICReplyParser::Kind::ResetCause)
                (void)PICReplyParser::number(reply.line.mid(2));
        }
    }
    return 0;
}
