/*
 * Checks the bundled fonts. The Roboto Mono Bold resource must register under its family name at
 * bold weight and cover the degree sign. The Metrophobic resource must support exactly a fixed set
 * of private-use code points, and each of them must have a drawable outline.
 */
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRawFont>
#include <QTest>

// The built-in fonts: the application font, and the menu font with its icon glyphs.
class TestFonts : public QObject
{
    Q_OBJECT

private slots:
    void applicationFontIsRobotoMonoBold()
    {
        // addApplicationFont returns -1 on failure, so a non-negative id means the resource was
        // registered.
        const int id
            = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/RobotoMono-Bold.otf"));
        QVERIFY(id >= 0);
        QCOMPARE(QFontDatabase::applicationFontFamilies(id).value(0),
                 QStringLiteral("Roboto Mono"));
        const QRawFont font(QStringLiteral(":/fonts/RobotoMono-Bold.otf"), 12);
        QCOMPARE(font.weight(), int(QFont::Bold));
        // Titles use the degree sign.
        QVERIFY(font.supportsCharacter(QChar(0x00B0)));
    }

    void menuFontCarriesTheIcons()
    {
        const QRawFont font(QStringLiteral(":/fonts/metrophobic.ttf"), 12);
        QVERIFY(font.isValid());
        QCOMPARE(font.familyName(), QStringLiteral("Metrophobic"));
        QList<uint> icons;
        // Scanning the whole range makes the comparison fail on extra code points as well as
        // missing ones.
        for (uint code = 0xE000; code <= 0xE031; ++code) {
            if (font.supportsCharacter(code))
                icons.append(code);
        }
        QList<uint> expected;
        for (uint code = 0xE000; code <= 0xE009; ++code)
            expected.append(code);
        for (uint code = 0xE010; code <= 0xE017; ++code)
            expected.append(code);
        // That is 10 + 8 + 5 = 23 code points, listed in ascending order to match the scan.
        expected << 0xE020 << 0xE021 << 0xE022 << 0xE030 << 0xE031;
        QCOMPARE(icons, expected);
        for (uint code : expected) {
            const char32_t character = code;
            const QList<quint32> glyphs
                = font.glyphIndexesForString(QString::fromUcs4(&character, 1));
            // A non-empty path means the code point maps to an outline, not to a blank glyph.
            QVERIFY(!font.pathForGlyph(glyphs.value(0)).isEmpty());
        }
    }
};

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
