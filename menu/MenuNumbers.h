#pragma once

// The number arithmetic of the menu's numeric rows: stored doubles as scaled ints, the
// shown form of durations, and one step of a digit.

namespace MenuNumbers {

// value × 10^decimals, truncated toward zero; NaN gives 0 and the result saturates at
// the int limits, so no stored value can make a row's number undefined.
[[nodiscard]] int toScaled(double value, int decimals);

// A duration in seconds as the row shows it: each pair of decimal digits one clock field.
[[nodiscard]] int timeShown(int seconds, int digits, int decimals);
// The seconds of a shown duration.
[[nodiscard]] int timeSeconds(int shown, int digits, int decimals);

// The shape of the open numeric row.
struct Field
{
    int digits = 1;
    int decimals = 0;
    int max = 2147483647;
    bool allowNegative = false;
    bool time = false;
};

// One press of the up (up true) or down key on the digit at position (0 the most
// significant) of value v, in seconds for a time row. The lower digits stay when the
// value crosses zero; the result stops at the row's bounds.
[[nodiscard]] int stepDigit(const Field &field, int position, int value, bool up);

} // namespace MenuNumbers
