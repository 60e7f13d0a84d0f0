#pragma once

// Colour texts of the configuration: parsed with Qt's colour-name rules, written as
// "#" and six lower-case hexadecimal digits.

#include <QColor>
#include <QString>

namespace ColourText {

// The colour named by text, or fallback when text is empty or names no colour.
[[nodiscard]] QColor parse(const QString &text, const QColor &fallback);
// "#rrggbb"; an invalid colour is written as black.
[[nodiscard]] QString write(const QColor &colour);

} // namespace ColourText
