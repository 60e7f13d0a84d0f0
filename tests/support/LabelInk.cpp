/*
 * Counts pixels whose red and green are both at least 128, and names the first such pixel whose
 * centre lies in any box.
 */
#include "tests/support/LabelInk.h"

#include <QColor>

LabelInk labelInk(const QImage &image, const QList<QRectF> &boxes)
{
    LabelInk ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.red() < 128 || pixel.green() < 128)
                continue;
            ++ink.pixels;
            for (const QRectF &box : boxes) {
                // Tests the pixel centre: pixel (3,4) is checked at (3.5,4.5). The scan runs row
                // by row, so the first hit is the topmost, then the leftmost.
                if (ink.inBox.isEmpty() && box.contains(x + 0.5, y + 0.5))
                    ink.inBox = QStringLiteral("label ink at %1,%2").arg(x).arg(y);
            }
        }
    }
    return ink;
}
