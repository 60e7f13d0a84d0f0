#pragma once

#include "graphs/CustomGraph.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>

#include <limits>
#include <utility>

class QPainter;

// What a paint of a graph reads, copied from the item: its trace cut into groups, the
// smoothed curves, the value axis and how to draw. Auto-ranging writes min and max here.
struct GraphState
{
    QList<QList<QPointF>> groups;
    QList<QList<QPointF>> curves;
    qint64 min = 0;
    qint64 max = 0;
    double defaultMin = std::numeric_limits<double>::quiet_NaN();
    double defaultMax = std::numeric_limits<double>::quiet_NaN();
    QColor color;
    QColor colorBorder;
    QColor colorText;
    bool resizable = true;
    bool vertical = false;
    bool polar = false;
    CustomGraph::WrapMode wrapMode = CustomGraph::NoWrap;
    CustomGraph::DrawMode drawMode = CustomGraph::Line;
    double centre = 0;
    // Boxes in the item's coordinates, as it is shown, that the value labels keep clear
    // of: the cell's captions, drawn over the graph.
    QList<QRectF> keepClear;
};

// Draws a graph: its trace groups as lines (filled, or dimmed under the smoothed curves),
// the grid, the value lines with their labels, and fits the value axis to the data.
class GraphPainter
{
public:
    // Where the picture goes. An OpenGL framebuffer is shown upside down relative to the
    // painter, so it is drawn with values growing downward and labels mirrored.
    enum class Target { Framebuffer, Image };

    explicit GraphPainter(Target target);

    GraphState state;
    // Boxes of the value labels drawn so far in the current axis drawing, in the
    // painter's coordinates.
    QList<QRectF> labelBoxes;

    // Draws everything on a w by h picture that starts out clear, re-drawing it with the
    // new limits as long as auto-ranging changes them.
    void paint(QPainter *painter, int width, int height);
    // One group; answers the highest and the lowest value after its first point.
    std::pair<double, double> paintLine(QPainter *painter, const QList<QPointF> &points, bool fill,
                                        bool dim, int width, int height);
    void paintAxis(QPainter *painter, int width, int height);
    void drawValueLine(QPainter *painter, qint64 value, int width, int height);
    // Auto-range: true when min or max changed.
    bool checkResize(double dataMax, double dataMin);
    [[nodiscard]] QPointF mapXY(QPointF point, int width, int height) const;
    // The label of a value line whose far end lies at end.
    [[nodiscard]] QString labelText(qint64 value, QPointF end, int width, int height) const;
    // Where the item shows a box of an h pixels high picture, and back: the framebuffer
    // is shown upside down.
    [[nodiscard]] QRectF shown(const QRectF &box, int height) const;

private:
    // Moves a label's box along the time axis, away from the oldest end, past every
    // keep-clear box that it crosses; false when that takes it off the picture.
    bool moveClear(QRectF &box, int width, int height) const;

    Target m_target;
    // The keep-clear boxes in the painter's coordinates, with a gap around them.
    QList<QRectF> m_keepClear;
    // Where an upright graph's labels share one row along its oldest end.
    double m_labelRowTop = 0;
};
