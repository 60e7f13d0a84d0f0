/*
 * Checks how FastNetUtils turns Fastnet records into numbers and text, using Qt's data-driven
 * tests. Each formatData row gives a format byte, the record's bytes, a channel, and the number
 * and text FormatData must produce. rawFrom turns the bytes into the integer that FormatData
 * takes. The other tests pin FormatString's padding and sign rules, the full FormatLength table
 * over all 256 formats, the 256-entry segment_char table, the addresses and commands
 * IsMessageForUs accepts, and CalculateHeaderChecksum.
 */
#include "data/SharedTables.h"
#include "network/FastNetUtils.h"

#include <QTest>

#include <cmath>

using namespace FastNetUtils;

namespace {

// The raw value as the reception reads it: 2 bytes sign-extended, 4 bytes as they are.
int rawFrom(const QByteArray &bytes)
{
    // Bytes are folded in big-endian order, first byte highest, so "010A1E05" gives 0x010A1E05; an
    // empty array gives 0.
    quint32 raw = 0;
    for (const char byte : bytes)
        raw = (raw << 8) | quint8(byte);
    // Only a two-byte record is sign-extended: "FFFB" becomes 0xFFFB and then -5. A four-byte
    // record keeps its bit pattern, so "FFFFFFFF" would become -1 as an int.
    if (bytes.size() == 2)
        return qint16(quint16(raw));
    return int(raw);
}

} // namespace

class TestFastNetUtils : public QObject
{
    Q_OBJECT

private slots:
    void formatData_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("channel");
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("text");

        const auto row = [](const char *name, int format, const char *hex, double number,
                            const char *text, int channel = 10) {
            QTest::newRow(name) << format << QByteArray::fromHex(hex) << channel << number
                                << QString::fromUtf8(text);
        };
        // Signed values, scaled by the decimals, narrowed by the code.
        row("signed", 0x01, "0005", 5, "0005");
        row("signed negative", 0x01, "FFFB", -5, "-005");
        // The same raw 5 gives "0005" with format 0x01 and "   5" with 0x31, so these rows show
        // bits 4 and 5 changing the padding.
        row("signed narrowest width", 0x31, "0005", 5, "   5");
        row("signed narrow negative", 0x11, "FFFB", -5, " -05");
        // In these rows the top two format bits give the decimals: 0x41 one, 0x81 two, 0xC1 three.
        // 0x007B is 123, shown as 12.3.
        row("one decimal", 0x41, "007B", 12.3, "012.3");
        row("one decimal below one", 0x41, "0005", 0.5, "000.5");
        row("one decimal narrow", 0x51, "007B", 12.3, " 12.3");
        row("one decimal negative", 0x41, "FF85", -12.3, "-12.3");
        row("two decimals", 0x81, "04D2", 12.34, "12.34");
        row("three decimals", 0xC1, "04D2", 1.234, "1.234");
        // 0x8000 is the most negative 16-bit value. Its six-character text is wider than the other
        // rows' texts, so the text is never cut to a width.
        row("most negative 16-bit", 0x01, "8000", -32768, "-32768");
        row("most negative with a decimal", 0x41, "8000", -3276.8, "-3276.8");
        // Magnitude with a minus marker in bits 13 to 15.
        row("marked magnitude", 0x42, "007B", 12.3, " 012.3");
        row("marked magnitude minus", 0x42, "C07B", 12.3, "-012.3");
        row("marked magnitude narrow", 0x52, "C07B", 12.3, "-12.3");
        // A marker over a zero magnitude still yields +0, which the signbit check in formatData
        // tells apart from -0.
        row("marked zero is not negative", 0x42, "0000", 0, " 000.0");
        row("marker needs bit 13 clear", 0x42, "E07B", 12.3, " 012.3");
        // Magnitude with a segment character and a sign bit.
        row("arrow behind when positive", 0x43, "0C19", 2.5, "02.5>");
        row("arrow in front when negative", 0x43, "8C19", -2.5, "<02.5");
        row("segment in front when negative", 0x43, "B019", -2.5, "r02.5");
        row("segment behind when positive", 0x43, "3019", 2.5, "02.5r");
        row("low byte only", 0x03, "FFFF", -255, "8255");
        row("16-bit magnitude, arrow in front", 0x47, "008C0019", -2.5, "<02.5");
        row("16-bit magnitude, arrow behind", 0x47, "000C0019", 2.5, "02.5>");
        // Unsigned values.
        row("unsigned 16-bit", 0x84, "0000FFFF", 655.35, "655.35");
        row("unsigned 16-bit narrow", 0x94, "0001FFFF", 655.35, "655.35");
        // The top byte is dropped: 0x123456 is 1193046, which with one decimal is 119304.6.
        row("unsigned 24-bit", 0x64, "FF123456", 119304.6, "119304.6");
        row("unsigned 16-bit plain", 0x0A, "0000002A", 42, "0042");
        // A 9-bit value with a segment character in bits 9 to 15.
        row("nine-bit value", 0x08, "EEB4", 180, "180A");
        row("ninth bit is the value's", 0x08, "EFB4", 436, "436A");
        // Times of day.
        row("hours and minutes", 0x05, "010A1E05", 37805000, "10:30");
        // Channels 220 and 221 add the seconds to the text; channel 10 shows only two fields.
        row("hours and minutes, seconds channel", 0x05, "010A1E05", 37805000, "10:30:05", 220);
        row("count-down shows the same text", 0x05, "000A1E05", -37805000, "10:30");
        row("count-down with seconds", 0x05, "000A1E05", -37805000, "10:30:05", 221);
        // With no hours, the default text shows minutes and seconds: 30 min 5 s is 1805000 ms.
        row("no hours shows seconds", 0x05, "01001E05", 1805000, "30:05");
        row("no hours, seconds channel", 0x05, "01001E05", 1805000, "00:30:05", 220);
        // Four 7-segment digits.
        row("seven-segment digits", 0x06, "FEBF06B6", 4273931958.0, "80.1U");
        // Setting bit 0 in each byte adds a point after each character, although those odd
        // patterns alone are blank in segmentTable.
        row("every decimal point", 0x06, "FFBF07B7", 4290709431.0, "8.0.1.U.");
        row("patterns without a character", 0x06, "02040810", 33818640, "    ");
        // Formats without a value or without a text rule.
        row("no value, no text", 0x09, "", 0, "----");
        row("zero format", 0x00, "", 0, "----");
        row("type 11", 0x0B, "", 0, "----");
        row("type 15", 0x0F, "", 0, "----");
        row("type 0 with decimals", 0x40, "", 0, "----");
        // Format 0x02 has no length in the table, so rawFrom gives 0, yet the marked rule still
        // writes text for it.
        row("marked type without length", 0x02, "", 0, " 0000");
    }
    void formatData()
    {
        QFETCH(int, format);
        QFETCH(QByteArray, bytes);
        QFETCH(int, channel);
        QFETCH(double, number);
        QFETCH(QString, text);

        // Ties each row's byte count to FormatLength, so a row cannot feed a format the wrong
        // number of bytes.
        QCOMPARE(int(FormatLength(uchar(format))), bytes.size());
        // Starting from NaN makes the value comparison fail if FormatData leaves the value unset.
        double value = std::nan("");
        QCOMPARE(FormatData(value, rawFrom(bytes), uchar(format), ushort(channel)), text);
        QCOMPARE(value, number);
        // QCOMPARE treats 0 and -0 as equal, so signbit is needed to catch a zero whose sign
        // differs from the expected one.
        QCOMPARE(std::signbit(value), std::signbit(number));
    }

    void formatStringIsNeverCut_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("segment");
        QTest::addColumn<QString>("text");
        // Width 2 against a six-digit value: the text grows rather than being cut.
        QTest::newRow("wider than width") << 123456.0 << 2 << 0 << QString() << "123456";
        // Width 1 still pads the number to three characters, and the segment follows a positive
        // value.
        QTest::newRow("padded to three at least") << 5.0 << 1 << 0 << "x"
                                                  << "  5x";
        // With a segment present no minus sign is written; the segment moves in front to show the
        // value is negative.
        QTest::newRow("segment side shows the sign") << -5.0 << 4 << 0 << "x"
                                                     << "x005";
        // -0.0 keeps its minus sign in the text.
        QTest::newRow("negative zero without segment") << -0.0 << 4 << 0 << QString() << "-000";
    }
    void formatStringIsNeverCut()
    {
        QFETCH(double, value);
        QFETCH(int, width);
        QFETCH(int, decimals);
        QFETCH(QString, segment);
        QFETCH(QString, text);
        // The expected texts never contain this start value, so each row proves FormatString
        // replaced out rather than appending to it.
        QString out = QStringLiteral("unchanged");
        FormatString(out, value, uchar(width), uchar(decimals), segment);
        QCOMPARE(out, text);
    }

    void formatLengthTable()
    {
        QList<int> two;
        QList<int> four;
        for (int format = 0; format < 256; ++format) {
            const int length = FormatLength(uchar(format));
            // Every format byte must map to length 0, 2 or 4. The loop runs upward, so both lists
            // fill in ascending order and compare as sorted lists.
            QVERIFY(length == 0 || length == 2 || length == 4);
            if (length == 2)
                two << format;
            if (length == 4)
                four << format;
        }
        QCOMPARE(two, (QList<int> { 0x01, 0x03, 0x08, 0x11, 0x13, 0x21, 0x31, 0x41,
                                    0x42, 0x43, 0x51, 0x52, 0x53, 0x61, 0x62, 0x63,
                                    0x71, 0x81, 0x83, 0x91, 0x92, 0xC1, 0xF1 }));
        QCOMPARE(four,
                 (QList<int> { 0x04, 0x05, 0x06, 0x07, 0x0A, 0x15, 0x17, 0x47, 0x54, 0x57, 0x64,
                               0x67, 0x84, 0x87, 0x94, 0x97, 0xA7 }));
    }

    // Every pattern must map to exactly one character. Odd patterns, with bit 0 set, must all be
    // blank. The non-blank even patterns are joined in pattern order and compared as one string.
    void segmentTable()
    {
        QCOMPARE(segment_char.size(), 256);
        QString lit;
        for (int pattern = 0; pattern < 256; ++pattern) {
            const QString &text = segment_char.at(pattern);
            QCOMPARE(text.size(), 1);
            if (pattern % 2 == 1)
                QCOMPARE(text, QStringLiteral(" "));
            else if (text != QLatin1String(" "))
                lit += text;
        }
        // In pattern order: 0x06 "1" ... 0xFE "8".
        QCOMPARE(lit, QStringLiteral("17J#u-=3rNOd2IRLUCG04\u00B0YS9HFPATBE6e8"));
    }

    void isMessageForUs_data()
    {
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("ours");
        QTest::newRow("this display") << 0x6F << 0x01 << true;
        QTest::newRow("everyone") << 0xFF << 0x01 << true;
        QTest::newRow("every display") << 0xFA << 0x01 << true;
        QTest::newRow("another node") << 0x10 << 0x01 << false;
        // Among these rows, only commands 0xE7, 0xE8 and 0xC9 are accepted when the address is
        // another node's; 0xFE and 0x01 are not.
        QTest::newRow("reset to another node") << 0x10 << 0xFE << false;
        QTest::newRow("alarm silence to another node") << 0x10 << 0xE7 << true;
        QTest::newRow("alarm to another node") << 0x10 << 0xE8 << true;
        QTest::newRow("lighting to another node") << 0x00 << 0xC9 << true;
    }
    void isMessageForUs()
    {
        QFETCH(int, to);
        QFETCH(int, command);
        QFETCH(bool, ours);
        QCOMPARE(IsMessageForUs(uchar(to), uchar(command)), ours);
    }

    void headerChecksum()
    {
        // The checksum makes bytes 0 to 4 sum to 0 mod 256: 0xFF+0x6F+0x02+0x04 = 0x174, whose low
        // byte is 0x74, and 0x100-0x74 = 0x8C.
        QCOMPARE(CalculateHeaderChecksum({ 0xFF, 0x6F, 0x02, 0x04 }), uchar(0x8C));
        QCOMPARE(CalculateHeaderChecksum({ 0x00, 0x00, 0x00, 0x00 }), uchar(0x00));
        // Only bytes 0 to 3 count, whatever the list holds.
        QCOMPARE(CalculateHeaderChecksum({ 0xFF, 0x6F, 0x02, 0x04, 0x8C, 0x55 }), uchar(0x8C));
        // A shorter list sums what it has: 0x01 needs 0xFF to reach 0x100, and an empty list gives
        // 0.
        QCOMPARE(CalculateHeaderChecksum({ 0x01 }), uchar(0xFF));
        QCOMPARE(CalculateHeaderChecksum({}), uchar(0x00));
    }
};

// Runs the tests on a QCoreApplication, without a GUI application.
QTEST_GUILESS_MAIN(TestFastNetUtils)
#include "tst_fastnetutils.moc"
