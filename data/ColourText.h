#pragma once

// Colour texts of the configuration: parsed with Qt's colour-name rules, written as
// "#" and six lower-case hexadecimal digits, or a reference to a user preset
// ("preset1" to "preset3") that readers look up in the document's "colours".

#include "app/CellTypes.h"

#include <QColor>
#include <QString>

#include <optional>

namespace ColourText {

// The colour named by text, or fallback when text is empty or names no colour.
[[nodiscard]] QColor parse(const QString &text, const QColor &fallback);
// "#rrggbb"; an invalid colour is written as black.
[[nodiscard]] QString write(const QColor &colour);

// "preset1", "preset2" or "preset3"; the empty text for any other value.
[[nodiscard]] QString presetReference(colourPreset preset);
// The preset a text refers to: the first of "preset1" to "preset3" it begins with.
[[nodiscard]] std::optional<colourPreset> referencedPreset(const QString &text);

} // namespace ColourText
