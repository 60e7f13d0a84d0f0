#pragma once

// The ready-made arrangements of a page's cells: for every cell count from 1 to 9 a few
// variants, each in a portrait and a landscape form. An arrangement travels as a layout
// string, one "column row columnSpan rowSpan" item per cell on the 12 x 12 grid, items
// joined by commas, in the order in which the store assigns rectangles to cells.

#include <QList>
#include <QString>

#include <Qt>

struct LayoutVariant
{
    QString portrait;
    QString landscape;
};

// Entry n - 1 holds the variants for n cells, variant A first.
extern const QList<QList<LayoutVariant>> PageLayouts;

namespace PageLayoutTable {
// Portrait and inverted portrait show the portrait forms.
[[nodiscard]] bool isPortrait(Qt::ScreenOrientation orientation);
[[nodiscard]] const QString &variantString(const LayoutVariant &variant,
                                           Qt::ScreenOrientation orientation);
// Variant A for `count` cells (1..9) in the given orientation; empty for other counts.
[[nodiscard]] QString firstVariant(int count, Qt::ScreenOrientation orientation);
} // namespace PageLayoutTable
