/*
 * Feeds FastnetHandler hand-built Fastnet frames through QTest and checks what it writes to a
 * recording data store, what it logs and which signals it emits. init() builds a fresh sandbox,
 * fake clock, fake timers, recording store and handler for every test. send() passes the handler a
 * byte vector sized exactly to the message. Data-driven rows cover data records, commands, titles,
 * groups, position text, lighting, factory reset and the choice between nodes feeding one channel.
 * Many rows claim a body length that differs from the bytes sent, to show how parsing weighs that
 * claim against the real message end.
 */
#include "network/FastnetHandler.h"
#include "tests/support/FakeTimers.h"
#include "tests/support/Fakes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingDataStore.h"
#include "tests/support/StoreSandbox.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// kMe is the address the handler takes as its own: node-specific commands sent to it are acted on,
// and the same commands sent to kOther are not. kAll is used for the rows meant for everyone.
constexpr quint8 kMe = 0x6F;
constexpr quint8 kAll = 0xFF;
constexpr quint8 kOther = 0x10;

// A frame as a node sends it: header with checksum, then the body. bodyLength claims a
// body length other than the bytes given.
QByteArray frame(quint8 to, quint8 from, quint8 command, const QByteArray &body,
                 int bodyLength = -1)
{
    QByteArray bytes;
    bytes.append(char(to)).append(char(from));
    // The length byte is the claimed one, so the checksum below covers what the header says and
    // not the real body size.
    bytes.append(char(bodyLength < 0 ? body.size() : bodyLength)).append(char(command));
    // The checksum makes the five header bytes sum to zero mod 256. For example, to 0xFF, from 5,
    // length 8, command 1 gives 0xFF+5+8+1 = 0x10D, low byte 0x0D, so the checksum is 0xF3 and
    // 0x0D+0xF3 = 0x100.
    bytes.append(char(-(to + from + quint8(bytes.at(2)) + command)));
    return bytes + body;
}

// QByteArray::fromHex skips the spaces, so groupings such as 007B only help reading.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

} // namespace

class TestFastnetHandler : public QObject
{
    Q_OBJECT

private slots:
    // The store is created before the handler that is constructed from it. Every handler signal is
    // logged into m_signals as its name plus any argument, so each test can compare both what was
    // emitted and in which order with one QStringList.
    void init()
    {
        m_sandbox = std::make_unique<StoreSandbox>();
        m_clock = std::make_unique<FakeClock>();
        m_timers = std::make_unique<FakeTimers>();
        m_store = std::make_unique<RecordingDataStore>();
        m_handler = std::make_unique<FastnetHandler>(m_store.get());
        m_signals.clear();
        connect(m_handler.get(), &FastnetHandler::TriggerMOB, this,
                [this] { m_signals << QStringLiteral("TriggerMOB"); });
        connect(m_handler.get(), &FastnetHandler::ClearMOB, this,
                [this] { m_signals << QStringLiteral("ClearMOB"); });
        connect(m_handler.get(), &FastnetHandler::TriggerAlarm, this, [this](int channel) {
            m_signals << QStringLiteral("TriggerAlarm %1").arg(channel);
        });
        connect(m_handler.get(), &FastnetHandler::SilentAlarm, this,
                [this] { m_signals << QStringLiteral("SilentAlarm"); });
        connect(m_handler.get(), &FastnetHandler::TimerValue, this,
                [this](ushort time) { m_signals << QStringLiteral("TimerValue %1").arg(time); });
        connect(m_handler.get(), &FastnetHandler::RecievedAck, this, [this](uchar sequence) {
            m_signals << QStringLiteral("RecievedAck %1").arg(int(sequence));
        });
        connect(m_handler.get(), &FastnetHandler::RemoteDisplay, this,
                [this](const s_RemoteDisplay &) { m_signals << QStringLiteral("RemoteDisplay"); });
    }
    // Torn down in reverse: the handler goes before the store it was built with, and the sandbox
    // goes last.
    void cleanup()
    {
        m_handler.reset();
        m_store.reset();
        m_timers.reset();
        m_clock.reset();
        m_sandbox.reset();
    }

    void dataRecords_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QStringList>("stored"); // "channel text number node"
        QTest::addColumn<QStringList>("log");

        // Two four-byte records. The first is channel 0x41 (65), format 0x41, value 0x007B = 123,
        // stored as text 012.3 and value 12.3. The second is channel 0x4D (77), format 0x01, value
        // 5, stored as 0005. Both carry node 5, the sender address.
        const QByteArray twoRecords = hex("41 41 007B 4D 01 0005");
        const QStringList both { "65 012.3 12.3 5", "77 0005 5 5" };

        QTest::newRow("records fill the body")
            << frame(kAll, 5, 0x01, twoRecords) << both << QStringList();
        // The four trailing bytes would form a third record if they were read past the claimed
        // 8-byte body.
        QTest::newRow("bytes after the body are not read")
            << frame(kMe, 5, 0x01, twoRecords) + hex("4E 41 0001") << both << QStringList();
        // 0xFA receives data records just as kAll does.
        QTest::newRow("to every display")
            << frame(0xFA, 5, 0x01, twoRecords) << both << QStringList();
        QTest::newRow("to another node")
            << frame(kOther, 5, 0x01, twoRecords) << QStringList() << QStringList();
        QTest::newRow("empty body") << frame(kAll, 5, 0x01, {}) << QStringList() << QStringList();
        // The header claims 5 body bytes, so after the first record only channel byte 0x4D remains
        // in the body. Its format byte lies past the body, so the check is logged and only the
        // first record is stored, even though the message holds one more byte.
        QTest::newRow("one body byte left over")
            << frame(kAll, 5, 0x01, hex("41 41 007B 4D"), 5) + hex("00")
            << QStringList { both.at(0) }
            << QStringList { "Info: Failed check: (i + 1 >= size + FASTNET_HEADER_SIZE)" };
        // This claims 8 body bytes but sends 5, so the second record runs into the message end and
        // a different check is logged.
        QTest::newRow("message ends inside the body")
            << frame(kAll, 5, 0x01, hex("41 41 007B 4D"), 8) << QStringList { both.at(0) }
            << QStringList { "Info: Failed check: (i + 1 >= length)" };
        // Nine body bytes are sent of ten claimed. Format 0x84 needs four value bytes, but only
        // three follow it before the message ends, so that record is logged and dropped.
        QTest::newRow("value cut off by the message end is not stored")
            << frame(kAll, 5, 0x01, hex("41 41 007B 4D 84 0000 FF"), 10)
            << QStringList { both.at(0) }
            << QStringList { "Warning: messageLength is 3 . Should be at least 4." };
        // Format 0x02 is logged as unknown with length 0. No value bytes are consumed, so 4D 01
        // 0005 right after it is read as the next record, and channel 32 still gets an update with
        // value 0.
        QTest::newRow("format without a value stores its text")
            << frame(kAll, 5, 0x01, hex("20 02 4D 01 0005"))
            << QStringList { "32  0000 0 5", both.at(1) }
            << QStringList { "Info: Unknown Fastnet Format: \"2\" (Hex) | Format Length: 0" };
        // The value bytes 0A 1E 05 show as 10:30:05, and the stored number 37805000 is (10*3600 +
        // 30*60 + 5) * 1000.
        QTest::newRow("four-byte value")
            << frame(kAll, 9, 0x01, hex("DD 05 010A1E05"))
            << QStringList { "221 10:30:05 37805000 9" } << QStringList();
        // Four bytes with no checksum: nothing is stored and nothing is logged.
        QTest::newRow("header only") << hex("FF 05 00 01") << QStringList() << QStringList();
    }
    void dataRecords()
    {
        QFETCH(QByteArray, message);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, log);
        QSignalSpy updates(m_store.get(), &DataStore::DataUpdate);
        LogCapture capture;

        send(message);

        // Log lines must match exactly, so an extra warning fails the row as surely as a missing
        // one.
        QCOMPARE(capture.lines(), log);
        // The store emits one DataUpdate per stored record, so a duplicated or a dropped record
        // changes this count.
        QCOMPARE(updates.count(), stored.size());
        for (const QString &expected : stored) {
            // Each expected entry splits as follows. The first field is the channel, the last is
            // the node and the second-to-last is the number. Everything between them is the text,
            // which may be empty or contain spaces. For example, "65 012.3 12.3 5" is channel 65,
            // text 012.3, value 12.3, node 5.
            const QStringList parts = expected.split(QLatin1Char(' '));
            const int channel = parts.first().toInt();
            const QString text = expected.section(QLatin1Char(' '), 1, -3);
            QCOMPARE(m_store->GetChannelText(channel), text);
            QCOMPARE(m_store->GetChannelData(channel), parts.at(parts.size() - 2).toDouble());
            QCOMPARE(int(m_store->GetChannelNode(channel)), parts.last().toInt());
        }
        // Data records alone never raise handler signals.
        QVERIFY(m_signals.isEmpty());
    }

    void dataRecordsKeepTheirFormat()
    {
        // The format byte and the fake clock's wall time are kept with the channel value, not just
        // the text and number.
        send(frame(kAll, 5, 0x01, hex("41 43 0C19")));
        QCOMPARE(int(m_store->GetChannelFormat(65)), 0x43);
        QCOMPARE(m_store->GetChannelTimestamp(65), m_clock->wallMs());
    }

    void manOverboardData()
    {
        QSignalSpy updates(m_store.get(), &DataStore::DataUpdate);
        // Command 0x05 raises TriggerMOB even with an empty body, and it stores nothing when there
        // is no body.
        send(frame(kAll, 5, 0x05, {}));
        QCOMPARE(m_signals, QStringList { "TriggerMOB" });
        QCOMPARE(updates.count(), 0);

        // A body on command 0x05 is parsed as data records, as with command 0x01, in addition to
        // the signal.
        send(frame(kAll, 5, 0x05, hex("41 41 007B")));
        QCOMPARE(m_signals, (QStringList { "TriggerMOB", "TriggerMOB" }));
        QCOMPARE(m_store->GetChannelText(65), QStringLiteral("012.3"));
    }

    void bearingFlagAfterHeading_data()
    {
        QTest::addColumn<bool>("magneticBefore");
        QTest::addColumn<int>("flag");
        QTest::addColumn<QList<bool>>("calls");
        QTest::newRow("magnetic unchanged") << true << 1 << QList<bool>();
        // calls lists each bearing-mode change the store records. A flag that matches the current
        // mode records none, and every byte but 1 means true bearings.
        QTest::newRow("to true bearings") << true << 0 << QList<bool> { false };
        QTest::newRow("any other byte is true bearings") << true << 2 << QList<bool> { false };
        QTest::newRow("to magnetic") << false << 1 << QList<bool> { true };
        QTest::newRow("true unchanged") << false << 0 << QList<bool>();
    }
    void bearingFlagAfterHeading()
    {
        QFETCH(bool, magneticBefore);
        QFETCH(int, flag);
        QFETCH(QList<bool>, calls);
        m_store->bearingMagnetic = magneticBefore;
        // The flag byte ends the message one byte into the claimed body.
        QByteArray body = hex("49 01 0123");
        body.append(char(flag));
        // The body is claimed as 8 bytes while 5 are sent, so the message ends right after the
        // flag byte. The heading 0x0123 = 291 for channel 73 is still stored.
        send(frame(kAll, 5, 0x01, body, 8));
        QCOMPARE(m_store->bearingModeCalls, calls);
        QCOMPARE(m_store->GetChannelData(73), 291.0);
    }

    void bearingModeCommand_data()
    {
        // byte9 is message byte 9: five header bytes plus body index 4.
        QTest::addColumn<int>("byte9");
        QTest::addColumn<bool>("magnetic");
        QTest::newRow("bit 0 clear is magnetic") << 0 << true;
        QTest::newRow("bit 0 set is true bearings") << 1 << false;
        QTest::newRow("only bit 0 counts") << 0xFE << true;
    }
    void bearingModeCommand()
    {
        QFETCH(int, byte9);
        QFETCH(bool, magnetic);
        QByteArray body = hex("07 49 00 00 00");
        body[4] = char(byte9);
        // Command 0xD4 with 0x49 as its second body byte sets the bearing mode from bit 0 of byte
        // 9.
        send(frame(kMe, 5, 0xD4, body));
        QCOMPARE(m_store->bearingModeCalls, QList<bool> { magnetic });
        // Cut before byte 9: nothing.
        send(frame(kMe, 5, 0xD4, body.left(4), 5));
        QCOMPARE(m_store->bearingModeCalls.size(), 1);
    }

    void commandSignals_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QStringList>("emitted");
        // Command 0x04 takes its action from the second body byte: 1 triggers, 3 clears, and 2
        // emits nothing.
        QTest::newRow("MOB trigger")
            << frame(kAll, 5, 0x04, hex("00 01")) << QStringList { "TriggerMOB" };
        QTest::newRow("MOB clear")
            << frame(kAll, 5, 0x04, hex("00 03")) << QStringList { "ClearMOB" };
        QTest::newRow("MOB action 2") << frame(kAll, 5, 0x04, hex("00 02")) << QStringList();
        // A claimed length of 1 hides the action byte even though the byte was sent.
        QTest::newRow("MOB body too short")
            << frame(kAll, 5, 0x04, hex("00 01"), 1) << QStringList();
        QTest::newRow("MOB action did not arrive")
            << frame(kAll, 5, 0x04, hex("00"), 2) << QStringList();
        // MOB commands to another address are ignored, whereas the alarm and silence rows below
        // act whatever the destination.
        QTest::newRow("MOB to another node")
            << frame(kOther, 5, 0x04, hex("00 01")) << QStringList();
        // Command 0xE8 passes its second body byte as the alarm channel. Channel 6 or a missing
        // byte emits nothing.
        QTest::newRow("alarm") << frame(kMe, 5, 0xE8, hex("00 0C"))
                               << QStringList { "TriggerAlarm 12" };
        QTest::newRow("alarm to another node")
            << frame(kOther, 5, 0xE8, hex("00 FF")) << QStringList { "TriggerAlarm 255" };
        QTest::newRow("alarm channel 6") << frame(kMe, 5, 0xE8, hex("00 06")) << QStringList();
        QTest::newRow("alarm channel missing") << frame(kMe, 5, 0xE8, hex("00")) << QStringList();
        QTest::newRow("alarm silence to another node")
            << frame(kOther, 5, 0xE7, {}) << QStringList { "SilentAlarm" };
        // Command 0xD4 with 0x75 in the second body byte carries a 16-bit timer, 0x012C = 300. It
        // also acknowledges the first body byte as a sequence number, after the timer value.
        QTest::newRow("timer value and its ack")
            << frame(kMe, 5, 0xD4, hex("07 75 00 012C"))
            << QStringList { "TimerValue 300", "RecievedAck 7" };
        QTest::newRow("timer value cut off")
            << frame(kMe, 5, 0xD4, hex("07 75 00 01"), 5) << QStringList();
        QTest::newRow("other channel of 0xD4")
            << frame(kMe, 5, 0xD4, hex("07 76 00 012C")) << QStringList();
        // Command 0xFD acknowledges its single body byte. With no body, or a claimed byte that
        // never arrived, nothing is emitted.
        QTest::newRow("ack") << frame(kMe, 5, 0xFD, hex("09")) << QStringList { "RecievedAck 9" };
        QTest::newRow("ack without body") << frame(kMe, 5, 0xFD, {}) << QStringList();
        QTest::newRow("ack byte missing") << frame(kMe, 5, 0xFD, {}, 1) << QStringList();
        QTest::newRow("unknown command") << frame(kMe, 5, 0x77, hex("0102")) << QStringList();
        // Four bytes without a checksum are dropped before the command is looked at.
        QTest::newRow("header cut short") << hex("6F 05 01 FD") << QStringList();
    }
    void commandSignals()
    {
        QFETCH(QByteArray, message);
        QFETCH(QStringList, emitted);
        send(message);
        QCOMPARE(m_signals, emitted);
    }

    void remoteDisplay()
    {
        QSignalSpy spy(m_handler.get(), &FastnetHandler::RemoteDisplay);
        // Command 0xF7 builds an s_RemoteDisplay from the sender address and body bytes 1 and 2 as
        // page and channel. The sender id and instance come from HandleMessage's arguments, not
        // from the frame.
        send(frame(kAll, 0x21, 0xF7, hex("00 03 41")), SENDER_ID_REMOTE_DATA, 4);
        QCOMPARE(spy.count(), 1);
        const auto display = spy.at(0).at(0).value<s_RemoteDisplay>();
        QCOMPARE(display.node, uchar(0x21));
        QCOMPARE(display.page, uchar(3));
        QCOMPARE(display.channel, uchar(0x41));
        QCOMPARE(display.id, SENDER_ID_REMOTE_DATA);
        QCOMPARE(display.instance, uchar(4));
        QVERIFY(display.name.isEmpty());

        // With only two body bytes the channel is missing, and no display is emitted.
        send(frame(kAll, 0x21, 0xF7, hex("00 03")));
        QCOMPARE(spy.count(), 1);
    }

    void channelTitle_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("title");
        const QByteArray text = QByteArray("Wind %T");
        // Command 0x02 titles the channel named in its first body byte (0x6D), and %T in the text
        // is shown as °T.
        QTest::newRow("title") << frame(kAll, 5, 0x02, hex("6D 00") + text) << "Wind \u00B0T";
        // Title bytes are decoded as UTF-8, so C3 BC becomes one character.
        QTest::newRow("UTF-8 title")
            << frame(kAll, 5, 0x02, hex("6D 00") + "Tiefe \xC3\xBC") << "Tiefe \u00FC";
        // A claimed length of exactly 2 gives an empty title, even though bytes follow the body in
        // the message.
        QTest::newRow("body length 2 is an empty title")
            << frame(kAll, 5, 0x02, hex("6D 00"), 2) + "xyz"
            << "";
        // Six claimed bytes minus the two fixed ones leave four title bytes, Wind.
        QTest::newRow("body length counts, not the message")
            << frame(kAll, 5, 0x02, hex("6D 00") + text, 6) << "Wind";
        // A claimed length past the end is cut at the last byte actually sent.
        QTest::newRow("title stops at the message end")
            << frame(kAll, 5, 0x02, hex("6D 00") + text, 40) << "Wind \u00B0T";
        // A claimed length of 1, below the two fixed bytes, is ignored, and the title runs to the
        // message end.
        QTest::newRow("body length below 2 takes the rest")
            << frame(kAll, 5, 0x02, hex("6D 00") + text, 1) << "Wind \u00B0T";
    }
    void channelTitle()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, title);
        send(message);
        QCOMPARE(m_store->GetChannelTitle(0x6D, false), title);
        // Each title change asks the store to save headings.json.
        QCOMPARE(m_store->savedChannelFiles, QStringList { "headings.json" });
    }

    void channelTitleTooShort()
    {
        // Unlike the empty-title row, nothing follows 6D 00 in this message, so the title is kept
        // and no save is asked for.
        const QString before = m_store->GetChannelTitle(0x6D, false);
        send(frame(kAll, 5, 0x02, hex("6D 00")));
        QCOMPARE(m_store->GetChannelTitle(0x6D, false), before);
        QVERIFY(m_store->savedChannelFiles.isEmpty());
    }

    void everyTitleAsksForTheTitlesFile()
    {
        // The store holds a flood's saves back; the handler asks for each title.
        for (int round = 0; round < 10; ++round)
            send(frame(kAll, 5, 0x02, hex("6D 00") + "Title " + QByteArray::number(round)));
        // One save request per title: the handler does not merge them itself.
        QCOMPARE(m_store->savedChannelFiles.size(), 10);
        QCOMPARE(m_store->savedChannelFiles.constLast(), QStringLiteral("headings.json"));
        QCOMPARE(m_store->GetChannelTitle(0x6D, false), QStringLiteral("Title 9"));
    }

    void groupsAndTitles()
    {
        // Channel 0x41 titled "Boat Spd" in group 0x0102.
        send(frame(kAll, 5, 0xFC, hex("00 00 C1 0102 00 41 000000") + "Boat Spd"));
        QCOMPARE(m_store->GetChannelTitle(0x41, false), QStringLiteral("Boat Spd"));
        QCOMPARE(m_store->groupAdditions, (QList<QPair<int, int>> { { 0x0102, 0x41 } }));

        // Kind 0xC3 titles the group itself. Each accepted kind asks for headings.json once.
        send(frame(kAll, 5, 0xFC, hex("00 00 C3 0102 00") + "Sailing"));
        QCOMPARE(m_store->groupTitles.value(0x0102), QStringLiteral("Sailing"));
        QCOMPARE(m_store->savedChannelFiles, (QStringList { "headings.json", "headings.json" }));

        // Too short, a non-zero byte 6, or an unknown kind change nothing.
        send(frame(kAll, 5, 0xFC, hex("00 00 C1 0102 00 41 0000")));
        send(frame(kAll, 5, 0xFC, hex("00 01 C3 0102 00") + "Other"));
        send(frame(kAll, 5, 0xFC, hex("00 00 C2 0102 00") + "Other"));
        // This claims one byte more than the six sent, so the group title has no text byte.
        send(frame(kAll, 5, 0xFC, hex("00 00 C3 0102 00"), 7));
        QCOMPARE(m_store->groupTitles.size(), 1);
        QCOMPARE(m_store->groupAdditions.size(), 1);
        QCOMPARE(m_store->savedChannelFiles.size(), 2);
    }

    void position_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("shown");
        // The fields read as ddmm.mmm and dddmm.mmm, so 5030.123 is 50° 30.123' and 00123.456 is
        // 1° 23.456'. The hemisphere letter is shown after each field.
        QTest::newRow("letters end the fields")
            << QByteArray("5030.123N,00123.456W") << " 50° 30.123 N\n001° 23.456 W";
        QTest::newRow("blanks before the letters")
            << QByteArray("5030.123 N,00123.456 W") << " 50° 30.123 N\n001° 23.456 W";
        // Only a comma separates the two fields. With a blank instead, the longitude reads as zero
        // with hemisphere 0.
        QTest::newRow("blank separator: no longitude")
            << QByteArray("5030.123N 00123.456W") << " 50° 30.123 N\n000° 00.000 0";
        QTest::newRow("letter missing at the end reads blank")
            << QByteArray("5030.123S,00123.456") << " 50° 30.123 S\n001° 23.456  ";
        QTest::newRow("long field keeps 14 characters")
            << QByteArray("00005030.1234567N,0.5E") << " 50° 30.123 N\n000° 00.500 E";
        QTest::newRow("no number")
            << QByteArray("abcdefghN,ijklmnopqrW") << " 00° 00.000 N\n000° 00.000 W";
        // 9e300 does not fit as degrees and shows as 00°, while 1e2 is 100, shown as 1° 00.000.
        QTest::newRow("exponent too large for degrees")
            << QByteArray("9e300N,1e2W.........") << " 00° 00.000 N\n001° 00.000 W";
    }
    void position()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, shown);
        // Command 0x03 with a body starting 0x00 'P' writes the position text to channel 256, with
        // value 0 and the sender as node.
        send(frame(kAll, 7, 0x03, QByteArray("\0P", 2) + text));
        QCOMPARE(m_store->GetChannelText(256), shown);
        QCOMPARE(m_store->GetChannelData(256), 0.0);
        QCOMPARE(int(m_store->GetChannelNode(256)), 7);
    }

    void positionConditions()
    {
        const QByteArray body = QByteArray("\0P", 2) + "5030.123N,00123.456W";
        QSignalSpy updates(m_store.get(), &DataStore::DataUpdate);
        // Each of these stores nothing. The first claims 20 body bytes, two fewer than the 22
        // sent. The second has a 'Q' in place of 'P'. The third sends one body byte while claiming
        // 22.
        send(frame(kAll, 7, 0x03, body, 20));
        send(frame(kAll, 7, 0x03, QByteArray("\0Q", 2) + body.mid(2)));
        send(frame(kAll, 7, 0x03, body.left(1), 22));
        QCOMPARE(updates.count(), 0);

        // A node other than the current source, with a higher address, waits.
        send(frame(kAll, 7, 0x03, body));
        send(frame(kAll, 9, 0x03, QByteArray("\0P", 2) + "1000.000N,00100.000E"));
        QCOMPARE(updates.count(), 1);
        QCOMPARE(int(m_store->GetChannelNode(256)), 7);

        // A frame cut inside the latitude still gives a text, never a read past the end.
        send(frame(kAll, 3, 0x03, QByteArray("\0P", 2) + "5030", 30));
        QCOMPARE(m_store->GetChannelText(256), QStringLiteral(" 50° 30.000  \n000° 00.000  "));
    }

    void lighting_data()
    {
        QTest::addColumn<bool>("network");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("applied"); // -1: nothing
        QTest::newRow("off") << true << 0 << 0;
        QTest::newRow("level 2 stays") << true << 2 << 2;
        // Every level from 3 up is applied as 4.
        QTest::newRow("level 3 is full") << true << 3 << 4;
        QTest::newRow("level 200 is full") << true << 200 << 4;
        QTest::newRow("network lighting switched off") << false << 2 << -1;
    }
    void lighting()
    {
        QFETCH(bool, network);
        QFETCH(int, level);
        QFETCH(int, applied);
        m_store->networkLighting = network;
        QByteArray body(1, char(level));
        // This is sent to another address: lighting commands apply whatever the destination, while
        // networkLighting decides.
        send(frame(kOther, 5, 0xC9, body));
        send(frame(kAll, 5, 0xC9, {})); // level byte missing
        QList<QPair<int, QString>> expected;
        if (applied >= 0)
            expected.append({ applied, QStringLiteral("Network") });
        QCOMPARE(m_store->lightingCalls, expected);
    }

    void factoryReset_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("resets");
        QTest::newRow("to everyone") << frame(kAll, 5, 0xFE, {}) << 1;
        QTest::newRow("to every display") << frame(0xFA, 5, 0xFE, {}) << 1;
        // A reset addressed only to kMe is not carried out.
        QTest::newRow("to this node alone") << frame(kMe, 5, 0xFE, {}) << 0;
        QTest::newRow("to another node") << frame(kOther, 5, 0xFE, {}) << 0;
        // A one-byte body is enough to block the reset.
        QTest::newRow("with a body") << frame(kAll, 5, 0xFE, hex("00")) << 0;
    }
    void factoryReset()
    {
        QFETCH(QByteArray, message);
        QFETCH(int, resets);
        send(message);
        QCOMPARE(m_store->factoryResets, resets);
    }

    void twoSourcesOfOneChannel()
    {
        // Encodes knots as a channel-65 record with format 0x81 and value knots*100 in big-endian
        // order. For example, 6.5 -> 650 = 0x028A.
        const auto boatSpeed = [](double knots) {
            const int raw = qRound(knots * 100);
            QByteArray value(2, '\0');
            value[0] = char(raw >> 8);
            value[1] = char(raw & 0xFF);
            return hex("41 81") + value;
        };
        send(frame(kAll, 12, 0x01, boatSpeed(6.5)));
        QCOMPARE(int(m_store->GetChannelNode(65)), 12);

        // Lower address 10 takes the channel from node 12 at once.
        send(frame(kAll, 10, 0x01, boatSpeed(6.4)));
        QCOMPARE(int(m_store->GetChannelNode(65)), 10);

        m_clock->advance(4999);
        // After 4999 ms node 10's value is still fresh, so higher node 12 is refused.
        send(frame(kAll, 12, 0x01, boatSpeed(9.9)));
        QCOMPARE(m_store->GetChannelData(65), 6.4);

        // At 5000 ms node 10's value has aged, so node 12 is accepted. Lower node 10 can then take
        // the channel back straight away.
        m_clock->advance(1);
        send(frame(kAll, 12, 0x01, boatSpeed(6.6)));
        QCOMPARE(m_store->GetChannelData(65), 6.6);
        QCOMPARE(int(m_store->GetChannelNode(65)), 12);

        send(frame(kAll, 10, 0x01, boatSpeed(6.7)));
        QCOMPARE(int(m_store->GetChannelNode(65)), 10);
    }

    void preferredHeadingSourceSavedAndReloaded()
    {
        const QByteArray heading = hex("49 01 0123");
        // Command 0xD3 to kMe with 0xAF in its second body byte takes the preferred node from body
        // byte 4, and the store keeps the result as 73:5.
        send(frame(kMe, 5, 0xD3, hex("01 AF 00 00 05")));
        QCOMPARE(m_store->originMap, QStringLiteral("73:5"));
        send(frame(kMe, 5, 0xD3, hex("01 AE 00 00 07"))); // another channel: ignored
        send(frame(kMe, 5, 0xD3, hex("01 AF 00 00"), 5)); // node byte missing
        QCOMPARE(m_store->originMapWrites.size(), 1);

        // After a restart the stored preference holds: node 5 displaces node 3, and
        // node 3 then waits until node 5's heading has aged.
        m_handler = std::make_unique<FastnetHandler>(m_store.get());
        send(frame(kAll, 3, 0x01, heading));
        send(frame(kAll, 5, 0x01, heading));
        QCOMPARE(int(m_store->GetChannelNode(73)), 5);
        send(frame(kAll, 3, 0x01, heading));
        QCOMPARE(int(m_store->GetChannelNode(73)), 5);

        // Node 0 removes the preference, leaving an empty map text.
        send(frame(kMe, 5, 0xD3, hex("01 AF 00 00 00")));
        QCOMPARE(m_store->originMap, QString());
    }

private:
    // The length goes to HandleMessage as a uchar, so the size check below keeps a longer message
    // from wrapping. id and instance default to a display sender.
    void send(const QByteArray &message, eSenderId id = SENDER_ID_DISPLAY, uchar instance = 0)
    {
        // Exactly the bytes that arrived, so that a read past them is caught by the sanitizer.
        const std::vector<quint8> bytes(message.cbegin(), message.cend());
        QVERIFY(bytes.size() <= 255);
        m_handler->HandleMessage(bytes.data(), uchar(bytes.size()), id, instance);
    }

    std::unique_ptr<StoreSandbox> m_sandbox;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakeTimers> m_timers;
    std::unique_ptr<RecordingDataStore> m_store;
    std::unique_ptr<FastnetHandler> m_handler;
    // Handler signals in emission order, as formatted by the connections in init().
    QStringList m_signals;
};

QTEST_GUILESS_MAIN(TestFastnetHandler)
#include "tst_fastnethandler.moc"
