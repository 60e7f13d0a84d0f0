#include "data/ColourText.h"

QColor ColourText::parse(const QString &text, const QColor &fallback)
{
    if (text.isEmpty())
        return fallback;
        // Checked first: constructing from an unknown name would log a warning for every
        // cell built from a document that holds one.
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    const QColor colour = QColor::fromString(text);
    return colour.isValid() ? colour : fallback;
#else
    return QColor::isValidColor(text) ? QColor(text) : fallback;
#endif
}

QString ColourText::write(const QColor &colour)
{
    return colour.name(QColor::HexRgb);
}

QString ColourText::presetReference(colourPreset preset)
{
    switch (preset) {
    case PRESET1:
        return QStringLiteral("preset1");
    case PRESET2:
        return QStringLiteral("preset2");
    case PRESET3:
        return QStringLiteral("preset3");
    }
    return {};
}

std::optional<colourPreset> ColourText::referencedPreset(const QString &text)
{
    for (colourPreset preset : { PRESET1, PRESET2, PRESET3 }) {
        if (text.startsWith(presetReference(preset)))
            return preset;
    }
    return std::nullopt;
}
