#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// A dial face's drawing kept as a picture: the disc, the marks and up to two bands of a
// face described as for DialGeometry, painted once at the size shown and placed again on
// every later frame. A needle turning over it then costs the copy of the pixels it
// uncovers, not the filling of every tick and label under it; the software renderer
// otherwise fills the face's paths again for every region a needle leaves or enters.
// Painted anew when the description, a colour or the size changes.
class DialFaceImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    // {width, height, diameter, ticks, labels, hull} in the face's design frame.
    Q_PROPERTY(QVariantMap face READ face WRITE setFace NOTIFY faceChanged)
    // The size the design frame is drawn at, from the item's top-left corner.
    Q_PROPERTY(QSizeF shownSize READ shownSize WRITE setShownSize NOTIFY shownSizeChanged)
    Q_PROPERTY(QColor discColour READ discColour WRITE setDiscColour NOTIFY discColourChanged)
    Q_PROPERTY(QColor markColour READ markColour WRITE setMarkColour NOTIFY markColourChanged)
    // Up to two {from, to, colour}.
    Q_PROPERTY(QVariantList bands READ bands WRITE setBands NOTIFY bandsChanged)

public:
    explicit DialFaceImage(QQuickItem *parent = nullptr);

    [[nodiscard]] QVariantMap face() const { return m_face; }
    void setFace(const QVariantMap &face);
    [[nodiscard]] QSizeF shownSize() const { return m_shownSize; }
    void setShownSize(const QSizeF &size);
    [[nodiscard]] QColor discColour() const { return m_discColour; }
    void setDiscColour(const QColor &colour);
    [[nodiscard]] QColor markColour() const { return m_markColour; }
    void setMarkColour(const QColor &colour);
    [[nodiscard]] QVariantList bands() const { return m_bands; }
    void setBands(const QVariantList &bands);

    void paint(QPainter *painter) override;

signals:
    void faceChanged();
    void shownSizeChanged();
    void discColourChanged();
    void markColourChanged();
    void bandsChanged();

private:
    struct Band
    {
        QPainterPath path;
        QColor colour;
    };

    void rebuildPaths();

    QVariantMap m_face;
    QSizeF m_shownSize;
    QColor m_discColour = Qt::black;
    QColor m_markColour = Qt::white;
    QVariantList m_bands;
    QPainterPath m_disc;
    QPainterPath m_marks;
    QList<Band> m_bandPaths;
    // The description changed since the paths were built: built at the next paint, once
    // for all the properties a new face sets.
    bool m_pathsDirty = true;
};
