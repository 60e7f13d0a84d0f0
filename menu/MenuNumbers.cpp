/*
 * Converts stored doubles to the scaled integers of numeric rows, converts durations between
 * seconds and the clock-field form a time row shows, and computes one press on a digit. saturate
 * sits under toScaled and stepDigit, so every double they produce ends as a defined int.
 */
#include "menu/MenuNumbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Converting an out-of-range double to int is undefined, so the limits are checked first; in-range
// values truncate toward zero, e.g. -2.7 gives -2.
int saturate(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(std::trunc(value));
}

} // namespace

namespace MenuNumbers {

int toScaled(double value, int decimals)
{
    return saturate(value * std::pow(10.0, decimals));
}

int timeShown(int seconds, int digits, int decimals)
{
    const int v = seconds;
    // Hours, minutes and seconds, two digits each: 3725 s with 4 digits and 2 decimals gives 5 +
    // 100*2 + 10000*1 = 10205, read as 1:02:05.
    if (decimals != 0 && digits > 2)
        return (v % 3600) % 60 + 100 * ((v % 3600) / 60) + 10000 * (v / 3600);
    // Minutes and seconds only: 125 s gives 5 + 200 = 205, read as 2:05.
    if (decimals != 0 || digits > 2)
        return v % 60 + 100 * (v / 60);
    return v;
}

int timeSeconds(int shown, int digits, int decimals)
{
    const int s = shown;
    if (decimals != 0) {
        // The inverse of timeShown, each field taken mod 100: 10205 gives 5 + 60*2 + 3600*1 =
        // 3725.
        int seconds = s % 100 + 60 * ((s / 100) % 100);
        if (digits > 2)
            seconds += 3600 * ((s / 10000) % 100);
        return seconds;
    }
    int seconds = s % 100;
    if (digits > 2)
        seconds += 60 * ((s / 100) % 100);
    return seconds;
}

int stepDigit(const Field &field, int position, int value, bool up)
{
    const int count = field.digits + field.decimals;
    // k is the power of ten of the pressed digit; position 0 of a row with 4 digits and 2 decimals
    // gives k = 5.
    const int k = count - 1 - position;
    double place = std::pow(10.0, k);
    if (field.time) {
        // On a time row, places 100 and 1000 are minute digits (60 s and 600 s), and place 10000
        // is one hour (3600 s).
        if (k == 2 || k == 3)
            place *= 0.6;
        else if (k >= 4)
            place *= 0.36;
    }
    // The largest number the row's digits hold, e.g. 999999 for six, or field.max when that is
    // lower.
    const double limit = std::min(std::pow(10.0, count) - 1, double(field.max));
    const double v = value;
    if (up) {
        // Crossing zero keeps the lower digits: v = -30 with place 100 gives 130, not 70.
        const double next = (-place < v && v < 0) ? place - v : v + place;
        return saturate(std::min(std::trunc(next), limit));
    }
    // The mirror of the up case: v = 30 with place 100 gives -130; without allowNegative the bound
    // of 0 stops it.
    const double next = (0 < v && v < place) ? -v - place : v - place;
    const double bound = field.allowNegative ? -limit : 0;
    return saturate(std::max(std::trunc(next), bound));
}

} // namespace MenuNumbers
