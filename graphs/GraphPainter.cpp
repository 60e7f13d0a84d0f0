#include "graphs/GraphPainter.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Data beyond this cannot be a reading; clamping it keeps every limit an exact integer.
constexpr double kLargestValue = 1e15;
// Auto-ranging settles within two paints; the cap only guards against a fault.
constexpr int kMostPasses = 4;
// Room between a label and a caption, whose outline reaches past its text.
constexpr double kCaptionGap = 2;

// The first limit at or beyond target reached from start by adding step and truncating
// toward zero after each addition, in closed form. A step below 1 counts as 1, so the
// walk always moves. Truncation toward zero makes a fractional step advance by its
// whole part plus one while the sum stays negative, and by its whole part after.
double grow(double start, double target, double step)
{
    step = std::max(step, 1.0);
    const double whole = std::floor(step);
    double limit = start;
    if (step != whole && limit < -step) {
        const double end = std::min(target, -step);
        if (limit < end)
            limit += std::ceil((end - limit) / (whole + 1)) * (whole + 1);
    }
    if (limit < target)
        limit += std::ceil((target - limit) / whole) * whole;
    return limit;
}

// The outline of a label's text with its baseline at the origin. Shaping the text and
// reading its glyph outlines cost more than filling them, and a graph shows the same few
// labels paint after paint, so the outlines are kept, per thread (the 64-bit board
// paints on the render thread), a bounded few.
QPainterPath labelOutline(const QFont &font, const QString &text)
{
    thread_local QHash<QString, QPainterPath> outlines;
    const QString key = font.key() + QLatin1Char('\n') + text;
    const auto found = outlines.constFind(key);
    if (found != outlines.constEnd())
        return *found;
    if (outlines.size() >= 256)
        outlines.clear();
    QPainterPath path;
    path.addText(QPointF(0, 0), font, text);
    outlines.insert(key, path);
    return path;
}

bool isContinuous(CustomGraph::WrapMode mode)
{
    return mode == CustomGraph::WrapContinuous180 || mode == CustomGraph::WrapContinuous360;
}

} // namespace

GraphPainter::GraphPainter(Target target)
    : m_target(target)
{
}

QPointF GraphPainter::mapXY(QPointF point, int width, int height) const
{
    const double x = point.x();
    const double y = point.y();
    if (state.polar) {
        const double angle = (state.vertical ? y - 90 : y) * M_PI / 180;
        return { width / 2.0 + x * std::cos(angle), height / 2.0 - x * std::sin(angle) };
    }
    const bool flat = std::isnan(y) || state.min == state.max;
    const double t = (y - double(state.min)) / (double(state.max) - double(state.min));
    const bool framebuffer = m_target == Target::Framebuffer;
    if (state.vertical) {
        if (flat)
            return { double(width / 2), x };
        return { (framebuffer ? t : 1 - t) * width, x };
    }
    if (flat)
        return { x, 0 };
    return { x, (framebuffer ? t : 1 - t) * height };
}

void GraphPainter::paint(QPainter *painter, int width, int height)
{
    for (int pass = 0;; ++pass) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        double high = -kInfinity;
        double low = kInfinity;
        const bool fill = state.drawMode == CustomGraph::LineFill;
        const bool dim = state.drawMode == CustomGraph::LineSpline;
        for (const QList<QPointF> &group : std::as_const(state.groups)) {
            const auto [groupHigh, groupLow] = paintLine(painter, group, fill, dim, width, height);
            high = std::max(high, groupHigh);
            low = std::min(low, groupLow);
        }
        if (state.drawMode == CustomGraph::LineSpline) {
            for (const QList<QPointF> &curve : std::as_const(state.curves)) {
                if (!curve.isEmpty())
                    paintLine(painter, curve, true, false, width, height);
            }
        }
        paintAxis(painter, width, height);
        if (pass + 1 >= kMostPasses || !checkResize(high, low))
            return;
        // New limits: the picture is drawn again from empty.
        painter->save();
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->fillRect(QRect(0, 0, width, height), Qt::transparent);
        painter->restore();
    }
}

std::pair<double, double> GraphPainter::paintLine(QPainter *painter, const QList<QPointF> &points,
                                                  bool fill, bool dim, int width, int height)
{
    if (points.isEmpty())
        return { -kInfinity, kInfinity };

    QColor lineColour = state.colorBorder;
    if (dim) {
        const double value = state.colorBorder.valueF();
        if (value > 0.5)
            lineColour = state.colorBorder.darker(200);
        else if (value != 0)
            lineColour = state.colorBorder.lighter(150);
        else
            lineColour = QColor(QStringLiteral("#444444"));
    }
    painter->setPen(QPen(QBrush(lineColour), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);

    // The trace as separate segments with square caps: the raster engine draws those
    // with its line rasterizer, several times faster than stroking a path with joins,
    // and the caps fill the corners where a join would.
    QList<QPointF> mapped;
    mapped.reserve(points.size() + 3);
    QList<QLineF> segments;
    segments.reserve(points.size() - 1);
    // A value far off a fixed axis maps far off the picture; the rasterizer's fixed-point
    // arithmetic must not see such coordinates, and the visible part of the line stays.
    const double reach = 1000.0 + 4.0 * std::max(width, height);
    const auto place = [&](const QPointF &point) {
        const QPointF p = mapXY(point, width, height);
        return QPointF(std::clamp(p.x(), -reach, reach), std::clamp(p.y(), -reach, reach));
    };
    mapped.append(place(points.first()));
    double high = -kInfinity;
    double low = kInfinity;
    for (qsizetype i = 1; i < points.size(); ++i) {
        mapped.append(place(points[i]));
        segments.append(QLineF(mapped[i - 1], mapped[i]));
        // The first point of a group may lie beyond the oldest edge: it does not count.
        high = std::max(high, points[i].y());
        low = std::min(low, points[i].y());
    }
    if (!segments.isEmpty())
        painter->drawLines(segments.constData(), int(segments.size()));

    if (fill) {
        // The area between the trace and value 0, outlined in the fill colour over the
        // trace. The outline covers the area's edge, so the inside needs no smoothing.
        if (state.polar) {
            mapped.append(place(QPointF(0, 0)));
        } else {
            mapped.append(place(QPointF(points.last().x(), 0)));
            mapped.append(place(QPointF(points.first().x(), 0)));
        }
        mapped.append(mapped.first());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(Qt::NoPen);
        painter->setBrush(state.color);
        painter->drawPolygon(mapped.constData(), int(mapped.size()), Qt::WindingFill);
        painter->restore();
        painter->setPen(QPen(state.color, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawPolyline(mapped.constData(), int(mapped.size()));
    }
    return { high, low };
}

void GraphPainter::paintAxis(QPainter *painter, int width, int height)
{
    painter->setPen(QPen(state.color, 1));
    painter->setBrush(Qt::NoBrush);
    for (int i = 1; i <= 3; ++i) {
        if (state.vertical) {
            const int y = i * height / 4;
            painter->drawLine(0, y, width, y);
        } else {
            const int x = i * width / 4;
            painter->drawLine(x, 0, x, height);
        }
    }
    if (state.min == state.max)
        return;

    labelBoxes.clear();
    QFont font = painter->font();
    font.setPointSize(std::max(7, state.vertical ? width / 40 : height / 20));
    painter->setFont(font);

    // The captions are drawn over the graph and would hide the labels under them. An
    // upright graph's labels move as one row, below the captions at its oldest end;
    // where no row fits there, the labels between the captions keep their place.
    m_keepClear.clear();
    for (const QRectF &box : std::as_const(state.keepClear)) {
        m_keepClear.append(
            shown(box, height).adjusted(-kCaptionGap, -kCaptionGap, kCaptionGap, kCaptionGap));
    }
    m_labelRowTop = 0;
    if (state.vertical) {
        QRectF row(0, 0, width, QFontMetricsF(painter->font()).height());
        if (moveClear(row, width, height))
            m_labelRowTop = row.top();
    }

    // The order decides which of two overlapping labels shows.
    if (state.min <= 0 && 0 <= state.max)
        drawValueLine(painter, 0, width, height);
    switch (state.wrapMode) {
    case CustomGraph::WrapContinuous360:
        if (state.resizable && state.max - state.min <= 90) {
            for (int v = 0; v < 360; v += 30)
                drawValueLine(painter, v, width, height);
        } else {
            for (int v = 90; v <= 360; v += 90)
                drawValueLine(painter, v, width, height);
        }
        break;
    case CustomGraph::WrapContinuous180:
        for (int v : { 180, -180, 90, -90 })
            drawValueLine(painter, v, width, height);
        break;
    default:
        drawValueLine(painter, state.min, width, height);
        drawValueLine(painter, state.max, width, height);
        break;
    }
    if (state.wrapMode == CustomGraph::NoWrap) {
        const double half = std::trunc((double(state.max) - double(state.min)) / 2);
        drawValueLine(painter, qint64(half) + state.min, width, height);
    }
}

QString GraphPainter::labelText(qint64 value, QPointF end, int width, int height) const
{
    switch (state.wrapMode) {
    case CustomGraph::NoWrap:
    case CustomGraph::Wrap360:
        return QString::number(value);
    case CustomGraph::Wrap180:
        return QString::number(std::abs(value % 360));
    case CustomGraph::WrapContinuous180: {
        const int k = int(std::fmod(std::abs(double(value)), 360));
        return QString::number(double(180 - std::abs(k - 180)), 'g', 6);
    }
    case CustomGraph::WrapContinuous360: {
        const qint64 k = value % 360;
        if (k != 0)
            return QString::number(k < 0 ? k + 360 : k);
        // North in the middle of the axis reads both ways; at an edge, as the side it is on.
        if (state.vertical && end.x() > 10 && end.x() < width - 10)
            return QStringLiteral("360 0  ");
        if (!state.vertical && end.y() > 10 && end.y() < height - 10)
            return QStringLiteral("0");
        return value != 0 ? QStringLiteral("360") : QStringLiteral("0");
    }
    }
    return {};
}

void GraphPainter::drawValueLine(QPainter *painter, qint64 value, int width, int height)
{
    const int length = state.vertical ? height : width;
    const double place = isContinuous(state.wrapMode)
        ? CustomGraph::fold(double(value) - state.centre)
        : double(value);
    const QPointF start = mapXY(QPointF(0, place), width, height);
    const QPointF end = mapXY(QPointF(length, place), width, height);
    if (start.x() < 0 || start.x() > width || start.y() < 0 || start.y() > height)
        return;

    painter->setPen(QPen(state.color, 1));
    painter->drawLine(start, end);

    QString text = labelText(value, end, width, height);
    const QFontMetricsF metrics(painter->font());
    double textWidth = metrics.horizontalAdvance(text);
    const double textHeight = metrics.height();
    double x = start.x() - textWidth / 2;
    if (x < 2 && x + textWidth > 0)
        x = 2;
    double y = 0;
    if (state.vertical) {
        while (text.startsWith(QLatin1String("360 0 ")) && x + textWidth > width) {
            if (!(width > x))
                break;
            text.chop(1);
            textWidth = metrics.horizontalAdvance(text);
        }
        if (x + textWidth > width && width > x)
            x = width - textWidth - 2;
        y = std::max(m_labelRowTop, start.y() - 2 - textHeight);
    } else {
        y = start.y() - textHeight / 2;
        if (y < 0 && y + textHeight > 0)
            y = 0;
        if (y + textHeight > height && height > y)
            y = height - textHeight;
        x = 2;
    }

    QRectF box(x, y, textWidth, textHeight);
    if (!moveClear(box, width, height))
        return;
    for (const QRectF &drawn : std::as_const(labelBoxes)) {
        if (drawn.intersects(box))
            return;
    }
    labelBoxes.append(box);
    QPainterPath path
        = labelOutline(painter->font(), text).translated(box.x(), box.y() + textHeight);
    if (m_target == Target::Framebuffer) {
        // The framebuffer shows upside down: the text is mirrored to read upright.
        const double middle = box.y() + textHeight / 2;
        path = QTransform(1, 0, 0, -1, 0, 2 * middle).map(path);
    }
    painter->fillPath(path, QBrush(state.colorText));
}

QRectF GraphPainter::shown(const QRectF &box, int height) const
{
    if (m_target == Target::Image)
        return box;
    return { box.x(), height - box.bottom(), box.width(), box.height() };
}

bool GraphPainter::moveClear(QRectF &box, int width, int height) const
{
    // Each move takes the box past the one it crossed and only ever onward, so it
    // crosses each keep-clear box at most once.
    bool moved = false;
    for (bool again = true; again;) {
        again = false;
        for (const QRectF &keep : m_keepClear) {
            if (!keep.intersects(box))
                continue;
            if (state.vertical)
                box.moveTop(keep.bottom());
            else
                box.moveLeft(keep.right());
            again = moved = true;
        }
    }
    return !moved || (state.vertical ? box.bottom() <= height : box.right() <= width);
}

bool GraphPainter::checkResize(double dataMax, double dataMin)
{
    if (!state.resizable || !std::isfinite(dataMax) || !std::isfinite(dataMin))
        return false;
    dataMax = std::clamp(dataMax, -kLargestValue, kLargestValue);
    dataMin = std::clamp(dataMin, -kLargestValue, kLargestValue);
    const double max = double(state.max);
    const double min = double(state.min);
    const double defaultMax = state.defaultMax;
    const double defaultMin = state.defaultMin;

    std::optional<double> newMax;
    if (max < dataMax) {
        if (std::isnan(defaultMax))
            newMax = std::ceil((dataMax + 15) / 10) * 10;
        else if (defaultMax != 0)
            newMax = grow(max, dataMax, std::abs(defaultMax));
    } else if (std::isnan(defaultMax)) {
        if (max - 30 > dataMax)
            newMax = std::ceil((dataMax + 15) / 10) * 10;
    } else if (defaultMax != 0 && max - std::abs(1.1 * defaultMax) > dataMax && max != defaultMax) {
        newMax = std::trunc(defaultMax);
    }

    // The lower end mirrors the upper one.
    std::optional<double> newMin;
    if (min > dataMin) {
        if (std::isnan(defaultMin))
            newMin = std::floor((dataMin - 15) / 10) * 10;
        else if (defaultMin != 0)
            newMin = -grow(-min, -dataMin, std::abs(defaultMin));
    } else if (std::isnan(defaultMin)) {
        if (min + 30 < dataMin)
            newMin = std::floor((dataMin - 15) / 10) * 10;
    } else if (defaultMin != 0 && min + std::abs(1.1 * defaultMin) < dataMin && min != defaultMin) {
        newMin = std::trunc(defaultMin);
    }

    // A fractional default truncates to the limit already set: that is no change, or the
    // paint would repeat for ever.
    if (newMax && qint64(*newMax) == state.max)
        newMax.reset();
    if (newMin && qint64(*newMin) == state.min)
        newMin.reset();
    if (newMin || newMax) {
        if (newMin)
            state.min = qint64(*newMin);
        if (newMax)
            state.max = qint64(*newMax);
        return true;
    }
    if (isContinuous(state.wrapMode)) {
        state.min = std::max<qint64>(state.min, -180);
        state.max = std::min<qint64>(state.max, 180);
    }
    return false;
}
