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
