/*
 * Holds a face description, bands, two colours and a shown size as QML properties and paints them
 * as filled paths. Each setter stores a changed value, schedules a repaint and emits its signal;
 * face and bands also mark the cached paths stale, since only they change the geometry. When the
 * paths are stale, paint rebuilds them from DialGeometry. It then scales the design frame to
 * shownSize and fills the disc, marks and bands in that order, so the bands lie on top.
 */
#include "qt/qml/Zelvo/DialFaceImage.h"

#include "qt/qml/Zelvo/DialGeometry.h"

#include <QPainter>

DialFaceImage::DialFaceImage(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void DialFaceImage::setFace(const QVariantMap &face)
{
    // Equal values return early, so rebinding the same face neither rebuilds the paths, nor
    // repaints, nor emits.
    if (face == m_face)
        return;
    m_face = face;
    m_pathsDirty = true;
    update();
    emit faceChanged();
}

void DialFaceImage::setShownSize(const QSizeF &size)
{
    if (size == m_shownSize)
        return;
    m_shownSize = size;
    // Size and colour changes only repaint: the paths stay in design-frame units and paint scales
    // them.
    update();
    emit shownSizeChanged();
}

void DialFaceImage::setDiscColour(const QColor &colour)
{
    if (colour == m_discColour)
        return;
    m_discColour = colour;
    update();
    emit discColourChanged();
}

void DialFaceImage::setMarkColour(const QColor &colour)
{
    if (colour == m_markColour)
        return;
    m_markColour = colour;
    update();
    emit markColourChanged();
}

void DialFaceImage::setBands(const QVariantList &bands)
{
    if (bands == m_bands)
        return;
    m_bands = bands;
    m_pathsDirty = true;
    update();
    emit bandsChanged();
}

void DialFaceImage::rebuildPaths()
{
    const DialGeometry::Frame frame = DialGeometry::frameOf(m_face);
    m_disc = DialGeometry::disc(frame);
    // Marks come from DialGeometry's per-process cache, and the bands are cut from the face's own
    // ticks so they stop short of them.
    m_marks = DialGeometry::marksOf(m_face);
    m_bandPaths.clear();
    const QList<DialGeometry::Tick> ticks
        = DialGeometry::ticksOf(m_face.value(QStringLiteral("ticks")).toList());
    for (const QVariant &item : std::as_const(m_bands)) {
        const QVariantMap band = item.toMap();
        // A missing from or to reads as 0 degrees.
        m_bandPaths.append({ DialGeometry::band(frame, ticks,
                                                band.value(QStringLiteral("from")).toDouble(),
                                                band.value(QStringLiteral("to")).toDouble()),
                             band.value(QStringLiteral("colour")).value<QColor>() });
    }
    // Cleared only after every path has been rebuilt.
    m_pathsDirty = false;
}

void DialFaceImage::paint(QPainter *painter)
{
    const double frameWidth = m_face.value(QStringLiteral("width")).toDouble();
    const double frameHeight = m_face.value(QStringLiteral("height")).toDouble();
    // A face without a positive width and height draws nothing, which also keeps the scale below
    // from dividing by zero.
    if (frameWidth <= 0 || frameHeight <= 0)
        return;
    if (m_pathsDirty)
        rebuildPaths();
    painter->setRenderHint(QPainter::Antialiasing);
    // For example, a 200 by 200 frame shown at 100 by 50 is drawn at scale 0.5 across and 0.25
    // down.
    painter->scale(m_shownSize.width() / frameWidth, m_shownSize.height() / frameHeight);
    painter->fillPath(m_disc, m_discColour);
    painter->fillPath(m_marks, m_markColour);
    for (const Band &band : std::as_const(m_bandPaths))
        painter->fillPath(band.path, band.colour);
}
