/*
 * Keeps a scrolling trace of readings for a Qt Quick graph and hands painting a copy of it.
 * Readings queued by append are averaged once per timer tick into one point at the newest edge of
 * the axis, and every point then moves one pixel toward the oldest edge. setData instead rebuilds
 * the whole trace from JSON points. Angle modes average on the circle, and the continuous modes
 * hold each point relative to a centre that recentre moves after the trace. snapshot copies the
 * drawing settings with the trace cut into drawable lines and any spline curves; paint draws that
 * copy, then takes back the value range it ended with unless the limits changed meanwhile.
 */
#include "graphs/CustomGraph.h"

#include "app/SingleShotTimer.h"
#include "graphs/GraphPainter.h"
#include "graphs/SplineHelper.h"

#if ZELVO_GRAPH_OPENGL
#include "graphs/GraphRenderer.h"
#endif

#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace {

// Marks a tick or a pixel with no reading; the trace keeps such points so that gaps are drawn as
// gaps.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Degrees to radians, for the sine and cosine sums of the circular means.
constexpr double kDegree = M_PI / 180.0;
// Gap of the smoother in pixels, as the graph creates it.
constexpr int kSplineGap = 20;

// Turns a double limit into an integer one: NaN gives 0 and the fraction is cut toward zero, so
// 12.9 gives 12 and -12.9 gives -12.
qint64 truncated(double value)
{
    if (std::isnan(value))
        return 0;
    // Beyond this a double no longer converts to a qint64.
    return qint64(std::clamp(value, -9.0e18, 9.0e18));
}

} // namespace

CustomGraph::CustomGraph(QQuickItem *parent)
#if ZELVO_GRAPH_OPENGL
    : QQuickFramebufferObject(parent)
#else
    : QQuickPaintedItem(parent)
#endif
    , m_state(std::make_unique<GraphState>())
    , m_tickTimer(SingleShotTimer::create(this))
{
    // Each timeout is one tick of the scrolling trace, until retime stops the timer.
    m_tickTimer->setRepeating(true);
    connect(m_tickTimer, &SingleShotTimer::timeout, this, &CustomGraph::handleTimer);
    // A new size changes the axis length and with it the tick interval.
    connect(this, &QQuickItem::widthChanged, this, [this] { retime(true); });
    connect(this, &QQuickItem::heightChanged, this, [this] { retime(true); });
    // While the period is 0, tickInterval gives 0 and this leaves the timer stopped.
    retime(true);
}

CustomGraph::~CustomGraph() = default;

// The drawing settings live in the state that painting copies.

qint64 CustomGraph::min() const
{
    return m_state->min;
}

qint64 CustomGraph::max() const
{
    return m_state->max;
}

double CustomGraph::defaultMin() const
{
    return m_state->defaultMin;
}

double CustomGraph::defaultMax() const
{
    return m_state->defaultMax;
}

QColor CustomGraph::color() const
{
    return m_state->color;
}

QColor CustomGraph::colorBorder() const
{
    return m_state->colorBorder;
}

QColor CustomGraph::colorText() const
{
    return m_state->colorText;
}

bool CustomGraph::resizable() const
{
    return m_state->resizable;
}

bool CustomGraph::vertical() const
{
    return m_state->vertical;
}

bool CustomGraph::polar() const
{
    return m_state->polar;
}

CustomGraph::WrapMode CustomGraph::wrapMode() const
{
    return m_state->wrapMode;
}

CustomGraph::DrawMode CustomGraph::drawMode() const
{
    return m_state->drawMode;
}

QList<QRectF> CustomGraph::keepClear() const
{
    return m_state->keepClear;
}

double CustomGraph::centre() const
{
    return m_state->centre;
}

void CustomGraph::requestUpdate()
{
    // Queued, so the repaint is asked for from the event loop after the current change has
    // returned, not inside it.
    QMetaObject::invokeMethod(this, &QQuickItem::update, Qt::QueuedConnection);
}

// Property setters: a value equal to the stored one changes nothing (NaN never equals).

void CustomGraph::setPeriod(uint period)
{
    if (m_period == period)
        return;
    m_period = period;
    emit periodChanged();
    // A new period gives a new tick interval, and the timer restarts with it.
    retime(true);
    requestUpdate();
}

void CustomGraph::setMin(qint64 min)
{
    if (m_state->min == min)
        return;
    m_state->min = min;
    emit minChanged();
    requestUpdate();
}

void CustomGraph::setMax(qint64 max)
{
    if (m_state->max == max)
        return;
    m_state->max = max;
    emit maxChanged();
    requestUpdate();
}

void CustomGraph::setDefaultMin(double defaultMin)
{
    if (m_state->defaultMin == defaultMin)
        return;
    m_state->defaultMin = defaultMin;
    // A new default also replaces the current lower limit, dropping any range that painting left
    // there.
    m_state->min = truncated(defaultMin);
    emit defaultMinChanged();
    requestUpdate();
}

void CustomGraph::setDefaultMax(double defaultMax)
{
    if (m_state->defaultMax == defaultMax)
        return;
    m_state->defaultMax = defaultMax;
    // As in setDefaultMin, the current upper limit follows the new default.
    m_state->max = truncated(defaultMax);
    emit defaultMaxChanged();
    requestUpdate();
}

void CustomGraph::setColor(const QColor &color)
{
    if (m_state->color == color)
        return;
    m_state->color = color;
    emit colorChanged();
    requestUpdate();
}

void CustomGraph::setColorBorder(const QColor &color)
{
    if (m_state->colorBorder == color)
        return;
    m_state->colorBorder = color;
    emit colorBorderChanged();
    requestUpdate();
}

void CustomGraph::setColorText(const QColor &color)
{
    if (m_state->colorText == color)
        return;
    m_state->colorText = color;
    emit colorTextChanged();
    requestUpdate();
}

void CustomGraph::setFill(bool fill)
{
    if (m_fill == fill)
        return;
    m_fill = fill;
    emit fillChanged();
    requestUpdate();
}

void CustomGraph::setResizable(bool resizable)
{
    if (m_state->resizable == resizable)
        return;
    m_state->resizable = resizable;
    emit resizableChanged();
    requestUpdate();
}

void CustomGraph::setVertical(bool vertical)
{
    if (m_state->vertical == vertical)
        return;
    m_state->vertical = vertical;
    emit verticalChanged();
    // The time axis now runs along the other side: another length, another tick.
    retime(true);
    requestUpdate();
}

void CustomGraph::setPolar(bool polar)
{
    if (m_state->polar == polar)
        return;
    m_state->polar = polar;
    emit polarChanged();
    retime(true);
    requestUpdate();
}

void CustomGraph::setWrapMode(WrapMode mode)
{
    if (m_state->wrapMode == mode)
        return;
    m_state->wrapMode = mode;
    emit wrapModeChanged();
    requestUpdate();
}

void CustomGraph::setDrawMode(DrawMode mode)
{
    if (m_state->drawMode == mode)
        return;
    m_state->drawMode = mode;
    // A new smoother starts empty, so only points that reach it afterwards through setData or
    // ticks are smoothed; any other mode drops it.
    if (mode == LineSpline)
        m_spline = std::make_unique<SplineHelper>(kSplineGap);
    else
        m_spline.reset();
    emit drawModeChanged();
    requestUpdate();
}

void CustomGraph::setKeepClear(const QList<QRectF> &boxes)
{
    if (m_state->keepClear == boxes)
        return;
    m_state->keepClear = boxes;
    emit keepClearChanged();
    requestUpdate();
}

double CustomGraph::axisLength() const
{
    // A polar graph runs time along its radius, which is half of the shorter side: 300 by 200
    // gives 100.
    if (m_state->polar)
        return std::min(width(), height()) / 2;
    return m_state->vertical ? height() : width();
}

int CustomGraph::tickInterval() const
{
    const double length = axisLength();
    // A zero, negative or NaN length, or no period, means no ticking.
    if (!(length > 0) || m_period == 0)
        return 0;
    // One pixel per tick over one period: a period of 60 on a 600-pixel axis gives 60 / 600 * 1000
    // = 100.
    const double ms = double(m_period) / length * 1000;
    // Short intervals stop at 10, so with a short period on a long axis the trace takes longer
    // than one period to cross.
    if (ms < 10)
        return 10;
    // Caps a huge interval before the int conversion.
    return ms >= double(INT_MAX) ? INT_MAX : int(ms);
}

bool CustomGraph::isTicking() const
{
    return m_tickTimer->isActive();
}

// One tick moves the trace by one pixel, so the newest point reaches the oldest edge after
// one period. Without an axis or a period there is nothing to move.
void CustomGraph::retime(bool restart)
{
    const int interval = tickInterval();
    if (interval == 0) {
        m_tickTimer->stop();
        return;
    }
    // Without restart, a running timer keeps its phase unless its interval has to change.
    if (restart || !m_tickTimer->isActive() || m_tickTimer->interval() != interval)
        m_tickTimer->start(interval);
}

double CustomGraph::fold(double angle)
{
    // Folding by whole turns one at a time would take for ever on a huge value.
    if (!std::isfinite(angle))
        return angle;
    // Brings a large angle within one turn first, so each loop below runs at most once: 1000
    // becomes 280, then -80.
    if (std::abs(angle) > 540)
        angle = std::fmod(angle, 360);
    // Ends in -180 to 180 with both ends kept: 350 gives -10, and 180 stays 180.
    while (angle > 180)
        angle -= 360;
    while (angle < -180)
        angle += 360;
    return angle;
}

double CustomGraph::angleDiff(double a, double b) const
{
    // The signed shortest turn from b to a: angleDiff(10, 350) is fold(-340), which is 20.
    return fold(a - b);
}

double CustomGraph::computeAverage(const QList<double> &values) const
{
    if (values.isEmpty())
        return kNaN;
    // Plain values take the arithmetic mean.
    if (m_state->wrapMode == NoWrap) {
        double sum = 0;
        for (double v : values)
            sum += v;
        return sum / double(values.size());
    }
    // Angles take the circular mean of summed unit vectors, so 350 and 10 average to 0, not 180.
    double sines = 0;
    double cosines = 0;
    for (double v : values) {
        sines += std::sin(v * kDegree);
        cosines += std::cos(v * kDegree);
    }
    // Opposite angles such as 0 and 180 cancel; with no direction left the mean is 0.
    if (std::hypot(sines, cosines) < 1e-12)
        return 0;
    double a = std::atan2(sines, cosines) / kDegree;
    // Brings the atan2 result into the mode's range: (-180, 180] for the 180 modes, so -180
    // becomes 180, and [0, 360) otherwise.
    if (m_state->wrapMode == Wrap180 || m_state->wrapMode == WrapContinuous180) {
        if (a > 180)
            a -= 360;
        else if (a <= -180)
            a += 360;
    } else {
        if (a < 0)
            a += 360;
        if (a >= 360)
            a -= 360;
    }
    return a;
}

bool CustomGraph::checkWrap(double previous, double current) const
{
    // Nothing to compare with at the start or after a gap.
    if (std::isnan(previous))
        return false;
    switch (m_state->wrapMode) {
    case Wrap180:
        // A crossing at ±180 between the outer quarters: 170 then -170 wraps, 80 then -80 does
        // not.
        return (previous > 90 && current < -90) || (previous < -90 && current > 90);
    case Wrap360:
        // A crossing at 0 and 360: 350 then 10 wraps.
        return (previous > 270 && current < 90) || (previous < 90 && current > 270);
    case WrapContinuous180:
    case WrapContinuous360:
        // Continuous modes hold values relative to the centre, so any jump over half a turn counts
        // as a wrap.
        return std::abs(current - previous) > 180;
    case NoWrap:
        break;
    }
    return false;
}

// Keeps an angle trace near the middle of the value axis: the centre follows the circular
// mean of the newest points once it is 10 degrees or more away from it.
void CustomGraph::recentre()
{
    const double side = m_state->vertical ? height() : width();
    // Looks back over one point per 16 pixels of the side, plus one: a 480-pixel side walks the 31
    // newest points. Gaps count toward the walk but add nothing to the sums.
    const qsizetype walk = qsizetype(std::floor(std::max(side, 0.0) / 16)) + 1;
    double sines = 0;
    double cosines = 0;
    for (qsizetype i = m_trace.size() - 1, walked = 0; i >= 0 && walked < walk; --i, ++walked) {
        const double y = m_trace[i].y();
        if (std::isnan(y))
            continue;
        // Adds the centre back to get each point's absolute angle.
        sines += std::sin((y + m_state->centre) * kDegree);
        cosines += std::cos((y + m_state->centre) * kDegree);
    }
    double estimate = 0;
    // If the vectors cancel out, the estimate stays 0.
    if (std::hypot(sines, cosines) >= 1e-12) {
        estimate = std::atan2(sines, cosines) / kDegree;
        if (estimate < 0)
            estimate += 360;
    }
    // Within 10 degrees the centre stays put, so small swings do not shift the whole trace.
    if (std::abs(fold(estimate - m_state->centre)) < 10)
        return;
    for (QPointF &point : m_trace) {
        if (!std::isnan(point.y()))
            point.setY(fold(m_state->centre + point.y() - estimate));
    }
    m_state->centre = estimate;
}

void CustomGraph::setData(const QJsonArray &points)
{
    // The old trace goes even when the new data is empty or the axis has no length.
    m_trace.clear();
    const qsizetype length = qsizetype(std::max(axisLength(), 0.0));
    if (points.isEmpty() || length < 1)
        return;

    // One bucket per pixel position from 0 to length, both ends included.
    QList<QList<double>> buckets(length + 1);
    for (const QJsonValue &element : points) {
        if (!element.isObject())
            continue;
        const QJsonObject point = element.toObject();
        const QJsonValue xValue = point.value(QLatin1String("x"));
        const QJsonValue yValue = point.value(QLatin1String("y"));
        // A sample without a value arrives as NaN, or as null where JSON could not hold
        // the NaN; neither may become a point at 0.
        if (!xValue.isDouble() || !yValue.isDouble())
            continue;
        const double x = xValue.toDouble();
        const double y = yValue.toDouble();
        // An infinite x still passes here and is clamped onto an edge.
        if (std::isnan(x) || !std::isfinite(y))
            continue;
        // Input x runs from 0 to 800 whatever the axis length: on a 400-pixel axis, x = 401 gives
        // 200.5, which rounds to bucket 201.
        const double position = std::clamp(x, 0.0, 800.0) * double(length) / 800.0;
        buckets[qsizetype(std::round(position))].append(y);
    }

    const bool continuous
        = m_state->wrapMode == WrapContinuous180 || m_state->wrapMode == WrapContinuous360;
    m_trace.reserve(length + 1);
    for (qsizetype i = 0; i <= length; ++i) {
        // A pixel without samples becomes a NaN point, drawn as a gap.
        if (buckets[i].isEmpty()) {
            m_trace.append(QPointF(double(i), kNaN));
            continue;
        }
        const double average = computeAverage(buckets[i]);
        double y = average;
        if (continuous) {
            // Recentres on the points built so far, before this one is placed against the centre.
            recentre();
            y = fold(average - m_state->centre);
        }
        m_trace.append(QPointF(double(i), y));
    }
    // The smoother takes the whole new trace at once.
    if (m_spline)
        m_spline->setData(m_trace);
    requestUpdate();
}

void CustomGraph::append(double y)
{
    // An infinite reading is no reading: it would leave nothing drawable in its tick.
    if (std::isfinite(y))
        m_pendingValues.append(y);
}

void CustomGraph::handleTimer()
{
    // A tick without readings still adds a point, a NaN gap, so that time keeps moving.
    double value = kNaN;
    if (!m_pendingValues.isEmpty()) {
        value = computeAverage(m_pendingValues);
        m_pendingValues.clear();
    }
    double y = value;
    if (m_state->wrapMode == WrapContinuous180 || m_state->wrapMode == WrapContinuous360) {
        recentre();
        y = std::isnan(value) ? value : fold(value - m_state->centre);
    }
    // The point is appended at the newest edge and shifted with all the others below, so it lands
    // at axisLength - 1.
    m_trace.append(QPointF(axisLength(), y));
    if (m_spline)
        m_spline->append(m_trace.last());

    for (QPointF &point : m_trace)
        point.rx() -= 1;
    // Two points beyond the oldest edge keep the line running to it.
    qsizetype outside = 0;
    // With x values of -3, -2, -1 and 0, this counts 3 and removes 1, which leaves -2 and -1.
    while (outside < m_trace.size() && m_trace[outside].x() < 0)
        ++outside;
    if (outside > 2)
        m_trace.remove(0, outside - 2);

    if (m_spline)
        m_spline->handleTimer();
    requestUpdate();
}

QList<QList<QPointF>> CustomGraph::splitValidPointGroups() const
{
    QList<QList<QPointF>> groups;
    QList<QPointF> group;
    int invalidInRow = 0;
    double previous = kNaN;
    int direction = 0;
    const auto sign = [](double v) { return (v > 0) - (v < 0); };
    // A line of fewer than two points cannot be drawn and is dropped.
    const auto close = [&groups](const QList<QPointF> &points) {
        if (points.size() >= 2)
            groups.append(points);
    };

    for (const QPointF &point : m_trace) {
        if (std::isnan(point.x()) || std::isnan(point.y())) {
            // One or two missing points are bridged; the third breaks the line.
            if (++invalidInRow >= 3) {
                close(group);
                group.clear();
                invalidInRow = 0;
            }
            // After a missing point, no wrap is checked against the point before it.
            previous = kNaN;
            continue;
        }
        // Missing points never enter a line, so a bridged gap is drawn straight across.
        group.append(point);
        invalidInRow = 0;
        const double current = point.y();

        if (!m_state->polar && m_state->wrapMode != NoWrap && group.size() >= 2
            && checkWrap(previous, current)) {
            // The trace leaves at one edge of the axis and comes back at the other.
            const double x = point.x();
            // In Wrap180, previous 170 and current -170 give fold(340) = -20: the closed line ends
            // at (x, 180) and the new one starts at (x, -180), then the current point.
            const bool falling = angleDiff(previous, current) < 0;
            // A line that held only the previous point and this one is dropped instead of closed.
            if (group.size() > 2) {
                group.last() = QPointF(x, falling ? 180 : -180);
                groups.append(group);
            }
            group = { QPointF(x, falling ? -180 : 180), QPointF(x, current) };
        }

        if (m_state->polar) {
            // A polar line turns back on itself where the value changes direction.
            if (group.size() == 2) {
                // The first two points of a line set its direction.
                direction = sign(angleDiff(group[1].y(), group[0].y()));
            } else if (group.size() > 2) {
                const int turn = sign(angleDiff(current, group[group.size() - 2].y()));
                // On a reversal, as in 10, 20, 30, 25, the line closes at 30 and a new one starts
                // with 30 and 25.
                if (turn * direction < 0) {
                    groups.append(group.mid(0, group.size() - 1));
                    group = group.mid(group.size() - 2);
                    direction = sign(angleDiff(group[1].y(), group[0].y()));
                }
            }
        }
        previous = current;
    }
    close(group);
    return groups;
}

GraphState CustomGraph::snapshot() const
{
    // A copy, so painting works on values that later setters and ticks cannot change under it.
    GraphState state = *m_state;
    state.groups = splitValidPointGroups();
    if (m_spline) {
        for (const QList<QPointF> *curve : m_spline->getPoints()) {
            // Empty curves from the smoother are left out.
            if (!curve->isEmpty())
                state.curves.append(*curve);
        }
    }
    return state;
}

void CustomGraph::takeAutoRange(const GraphState &from, const GraphState &painted)
{
    // A limit set meanwhile (a new preset) wins over what an older paint found.
    if (m_state->min != from.min || m_state->max != from.max
        || m_state->resizable != from.resizable)
        return;
    // Keeps the limits the painter ended with, so the next snapshot starts from them.
    m_state->min = painted.min;
    m_state->max = painted.max;
}

#if ZELVO_GRAPH_OPENGL
QQuickFramebufferObject::Renderer *CustomGraph::createRenderer() const
{
    return new GraphRenderer;
}
#else
void CustomGraph::paint(QPainter *painter)
{
    GraphPainter graphPainter(GraphPainter::Target::Image);
    graphPainter.state = snapshot();
    // The limits as painting received them, which takeAutoRange compares with the current ones.
    const GraphState from = graphPainter.state;
    // The item's size is cut to whole pixels for the painter.
    graphPainter.paint(painter, int(width()), int(height()));
    takeAutoRange(from, graphPainter.state);
}
#endif
