#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

// A graph's labels are drawn in white over darker lines and traces: what a picture shows
// of them, and whether any of it lies under boxes that must stay clear.
struct LabelInk
{
    int pixels = 0;
    // Empty when no label pixel lies in a box; else where the first one does.
    QString inBox;
};

[[nodiscard]] LabelInk labelInk(const QImage &image, const QList<QRectF> &boxes);
