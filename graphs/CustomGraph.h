#pragma once

#include "Variant.h"

#include <QColor>
#include <QJsonArray>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <memory>

#if ZELVO_GRAPH_OPENGL
#include <QQuickFramebufferObject>
#else
#include <QQuickPaintedItem>
#endif

struct GraphState;
class SingleShotTimer;
class SplineHelper;

// One channel's history in a graph cell: a trace of points laid out in pixels along the
// time axis, scrolled by one pixel a tick so that the axis always shows one period. The
// history arrives with setData, live values with append. Drawing is GraphPainter's: the
// 64-bit board paints it into an OpenGL framebuffer on the render thread (GraphRenderer),
// the 32-bit board, on the software scene graph, paints the item directly.
#if ZELVO_GRAPH_OPENGL
class CustomGraph : public QQuickFramebufferObject
#else
class CustomGraph : public QQuickPaintedItem
#endif
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(uint period READ period WRITE setPeriod NOTIFY periodChanged)
    Q_PROPERTY(qint64 min READ min WRITE setMin NOTIFY minChanged)
    Q_PROPERTY(qint64 max READ max WRITE setMax NOTIFY maxChanged)
    Q_PROPERTY(double defaultMin READ defaultMin WRITE setDefaultMin NOTIFY defaultMinChanged)
    Q_PROPERTY(double defaultMax READ defaultMax WRITE setDefaultMax NOTIFY defaultMaxChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QColor colorBorder READ colorBorder WRITE setColorBorder NOTIFY colorBorderChanged)
    Q_PROPERTY(QColor colorText READ colorText WRITE setColorText NOTIFY colorTextChanged)
    Q_PROPERTY(bool fill READ fill WRITE setFill NOTIFY fillChanged)
    Q_PROPERTY(bool resizable READ resizable WRITE setResizable NOTIFY resizableChanged)
    Q_PROPERTY(bool vertical READ vertical WRITE setVertical NOTIFY verticalChanged)
    Q_PROPERTY(bool polar READ polar WRITE setPolar NOTIFY polarChanged)
    Q_PROPERTY(WrapMode wrapMode READ wrapMode WRITE setWrapMode NOTIFY wrapModeChanged)
    Q_PROPERTY(DrawMode drawMode READ drawMode WRITE setDrawMode NOTIFY drawModeChanged)
    // Boxes in the item's coordinates that the value labels keep clear of.
    Q_PROPERTY(QList<QRectF> keepClear READ keepClear WRITE setKeepClear NOTIFY keepClearChanged)

public:
    enum WrapMode {
        NoWrap = 0,
        Wrap180 = 1,
        Wrap360 = 2,
        WrapContinuous180 = 3,
        WrapContinuous360 = 4
    };
    Q_ENUM(WrapMode)
    enum DrawMode { Line = 0, LineFill = 1, LineSpline = 2 };
    Q_ENUM(DrawMode)

    explicit CustomGraph(QQuickItem *parent = nullptr);
    ~CustomGraph() override;

    [[nodiscard]] uint period() const { return m_period; }
    [[nodiscard]] qint64 min() const;
    [[nodiscard]] qint64 max() const;
    [[nodiscard]] double defaultMin() const;
    [[nodiscard]] double defaultMax() const;
    [[nodiscard]] QColor color() const;
    [[nodiscard]] QColor colorBorder() const;
    [[nodiscard]] QColor colorText() const;
    [[nodiscard]] bool fill() const { return m_fill; }
    [[nodiscard]] bool resizable() const;
    [[nodiscard]] bool vertical() const;
    [[nodiscard]] bool polar() const;
    [[nodiscard]] WrapMode wrapMode() const;
    [[nodiscard]] DrawMode drawMode() const;
    [[nodiscard]] QList<QRectF> keepClear() const;

    void setPeriod(uint period);
    void setMin(qint64 min);
    void setMax(qint64 max);
    void setDefaultMin(double defaultMin);
    void setDefaultMax(double defaultMax);
    void setColor(const QColor &color);
    void setColorBorder(const QColor &color);
    void setColorText(const QColor &color);
    void setFill(bool fill);
    void setResizable(bool resizable);
    void setVertical(bool vertical);
    void setPolar(bool polar);
    void setWrapMode(WrapMode mode);
    void setDrawMode(DrawMode mode);
    void setKeepClear(const QList<QRectF> &boxes);

    // Replaces the trace by a history point list: objects {"x": 0..800, "y": value}.
    Q_INVOKABLE void setData(const QJsonArray &points);
    // Queues one live value for the next tick.
    Q_INVOKABLE void append(double y);

    // An angle difference brought into -180 ... 180 (both ends included).
    [[nodiscard]] static double fold(double angle);

    [[nodiscard]] double computeAverage(const QList<double> &values) const;
    [[nodiscard]] double angleDiff(double a, double b) const;
    [[nodiscard]] bool checkWrap(double previous, double current) const;
    // The trace cut into the runs that are drawn as separate lines.
    [[nodiscard]] QList<QList<QPointF>> splitValidPointGroups() const;

    // A copy of the drawing settings with the trace cut into groups and the smoothed
    // curves added: everything a paint needs, so that it never reads the live item.
    [[nodiscard]] GraphState snapshot() const;
    // Limits that auto-ranging found while painting from `from`; taken only while the
    // item's limits are still those the paint started from.
    void takeAutoRange(const GraphState &from, const GraphState &painted);

    // Length of the time axis in pixels.
    [[nodiscard]] double axisLength() const;
    // Milliseconds between ticks; 0 while the axis has no length or there is no period.
    [[nodiscard]] int tickInterval() const;
    [[nodiscard]] const QList<QPointF> &trace() const { return m_trace; }
    [[nodiscard]] double centre() const;
    [[nodiscard]] const SplineHelper *spline() const { return m_spline.get(); }
    [[nodiscard]] bool isTicking() const;

#if ZELVO_GRAPH_OPENGL
    [[nodiscard]] Renderer *createRenderer() const override;
#else
    void paint(QPainter *painter) override;
#endif

public slots:
    void handleTimer();

signals:
    void periodChanged();
    void minChanged();
    void maxChanged();
    void defaultMinChanged();
    void defaultMaxChanged();
    void colorChanged();
    void colorBorderChanged();
    void colorTextChanged();
    void fillChanged();
    void resizableChanged();
    void verticalChanged();
    void polarChanged();
    void wrapModeChanged();
    void drawModeChanged();
    void keepClearChanged();

private:
    void recentre();
    void retime(bool restart);
    void requestUpdate();

    uint m_period = 0;
    // Not read by painting: the fill comes with the draw mode.
    bool m_fill = false;
    // The drawing settings, the value axis and the centre of an angle trace, kept here
    // only; its groups and curves stay empty until snapshot() fills a copy.
    std::unique_ptr<GraphState> m_state;

    QList<QPointF> m_trace;
    SingleShotTimer *m_tickTimer;
    QList<double> m_pendingValues;
    std::unique_ptr<SplineHelper> m_spline;
};
