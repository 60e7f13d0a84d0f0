// The number arithmetic of numeric menu rows: one digit step as a table of cases,
// stored doubles as scaled ints, and the shown form of durations.

#include "menu/MenuNumbers.h"

#include <QTest>

#include <cmath>
#include <limits>

using MenuNumbers::Field;

class TestMenuNumbers : public QObject
{
    Q_OBJECT

private slots:
    void stepDigit_data()
    {
        QTest::addColumn<int>("digits");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("max");
        QTest::addColumn<bool>("negative");
        QTest::addColumn<bool>("time");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("expected");

        // Passing int max as max means no extra cap, so only the digit count limits a row; the
        // same value is the clamp target in the int-range row.
        const int none = std::numeric_limits<int>::max();
        // Two digits, the tens digit open (a place of 10).
        QTest::newRow("down keeps the units")
            << 2 << 0 << none << false << false << 0 << 25 << false << 15;
        // 5 minus the tens place would be -5, but the rows expect -15: the tens digit moves from 0
        // to 1 while the sign flips and the units digit 5 is kept; without negative the value
        // stops at 0.
        QTest::newRow("down through zero mirrors")
            << 2 << 0 << none << true << false << 0 << 5 << false << -15;
        QTest::newRow("down through zero stops at 0")
            << 2 << 0 << none << false << false << 0 << 5 << false << 0;
        QTest::newRow("down when negative")
            << 2 << 0 << none << true << false << 0 << -5 << false << -15;
        QTest::newRow("up through zero mirrors")
            << 2 << 0 << none << true << false << 0 << -5 << true << 15;
        QTest::newRow("up when negative")
            << 2 << 0 << none << true << false << 0 << -15 << true << -5;
        // 95 + 10 would be 105, which two digits cannot show, so the result is clamped to 99; the
        // next row clamps -105 to -99 the same way.
        QTest::newRow("up stops at the digit count")
            << 2 << 0 << none << false << false << 0 << 95 << true << 99;
        QTest::newRow("down stops at minus the limit")
            << 2 << 0 << none << true << false << 0 << -95 << false << -99;
        // Position 1 of two digits is the units place, so 0 stepped down lands on -1.
        QTest::newRow("zero goes to minus the place")
            << 2 << 0 << none << true << false << 1 << 0 << false << -1;
        QTest::newRow("up stops at max")
            << 3 << 0 << 255 << false << false << 0 << 250 << true << 255;
        // Positions count from the left across digits + decimals, with the rightmost worth 1 in
        // the scaled value: with 4 + 1, position 3 adds 10 (12.5 → 13.5) and position 4 adds 1.
        QTest::newRow("decimal: units of 12.5")
            << 4 << 1 << none << true << false << 3 << 125 << true << 135;
        QTest::newRow("decimal: the decimal digit")
            << 4 << 1 << none << true << false << 4 << 125 << false << 124;
        // Nine digits and one decimal give a limit of 10^10 - 1, beyond int, so one step up from
        // int max - 1 stops at int max.
        QTest::newRow("limit past the int range")
            << 9 << 1 << none << false << false << 9 << none - 1 << true << none;
        // Durations in seconds: places of 1, 10, 60, 600, 3600 and 36000 s.
        QTest::newRow("time: the minutes digit")
            << 4 << 0 << none << false << true << 1 << 125 << true << 185;
        // With 4 digits and no decimals, position 0 is worth 600 s: 125 + 600 = 725.
        QTest::newRow("time: the tens of minutes")
            << 4 << 0 << none << false << true << 0 << 125 << true << 725;
        // The decimals extend the duration places: with 4 + 2 there are six positions, and
        // position 1 is worth 3600 s.
        QTest::newRow("time: the hours digit")
            << 4 << 2 << none << false << true << 1 << 0 << true << 3600;
        QTest::newRow("time: the tens of hours")
            << 4 << 2 << none << false << true << 0 << 0 << true << 36000;
    }
    void stepDigit()
    {
        QFETCH(int, digits);
        QFETCH(int, decimals);
        QFETCH(int, max);
        QFETCH(bool, negative);
        QFETCH(bool, time);
        QFETCH(int, position);
        QFETCH(int, value);
        QFETCH(bool, up);
        QFETCH(int, expected);
        // The braced initialiser fills Field in declaration order, so the fields must stay in this
        // order.
        const Field field { digits, decimals, max, negative, time };
        QCOMPARE(MenuNumbers::stepDigit(field, position, value, up), expected);
    }

    void toScaled_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("expected");
        QTest::newRow("one decimal") << 12.5 << 1 << 125;
        QTest::newRow("negative, two decimals") << -1234.56 << 2 << -123456;
        // The value is scaled by 10^decimals and cut toward zero; NaN gives 0, and values or
        // infinities outside int clamp to its ends.
        QTest::newRow("truncated toward zero") << -7.9 << 0 << -7;
        QTest::newRow("NaN") << std::nan("") << 1 << 0;
        QTest::newRow("too large") << 1e12 << 0 << std::numeric_limits<int>::max();
        QTest::newRow("too small") << -1e12 << 1 << std::numeric_limits<int>::min();
        QTest::newRow("infinite") << HUGE_VAL << 0 << std::numeric_limits<int>::max();
    }
    void toScaled()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(int, expected);
        QCOMPARE(MenuNumbers::toScaled(value, decimals), expected);
    }

    void timeForms_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("digits");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("shown");
        // The shown form packs durations as decimal digit pairs: 125 s is 2 min 5 s, so 205, and
        // 3725 s is 1 h 2 min 5 s, so 10205.
        QTest::newRow("minutes and seconds") << 125 << 4 << 0 << 205;
        QTest::newRow("hours, minutes and seconds") << 3725 << 4 << 2 << 10205;
        QTest::newRow("two digits and decimals") << 125 << 2 << 2 << 205;
        QTest::newRow("seconds only") << 59 << 2 << 0 << 59;
    }
    void timeForms()
    {
        QFETCH(int, seconds);
        QFETCH(int, digits);
        QFETCH(int, decimals);
        QFETCH(int, shown);
        QCOMPARE(MenuNumbers::timeShown(seconds, digits, decimals), shown);
        // Each row must also convert back from the shown form to the same number of seconds.
        QCOMPARE(MenuNumbers::timeSeconds(shown, digits, decimals), seconds);
    }
};

QTEST_GUILESS_MAIN(TestMenuNumbers)
#include "tst_menunumbers.moc"
