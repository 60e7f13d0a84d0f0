/*
 * Builds the painter paths of a dial face in its design frame, a centre and radius read from a
 * description map, where bearings are degrees clockwise from 12 o'clock and lengths are fractions
 * of the radius. Ticks, bands between ticks, glyph-outline labels, a stroked hull, a needle and a
 * lubber mark are built as QPainterPaths. The const members turn them into compact SVG path text
 * for QML, while marksOf hands the same marks to DialFaceImage as a path. Results are kept per
 * process in MadeOnce caches, keyed by the description's JSON and the exact bits of any numbers,
 * so repeated faces reuse them across threads.
 */
#include "qt/qml/Zelvo/DialGeometry.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

constexpr double kPi = 3.14159265358979323846;

double radians(double degrees)
{
    return degrees * kPi / 180.0;
}

double degrees(double radians)
{
    return radians * 180.0 / kPi;
}

// Bearing b measured clockwise from `from`, in [0, 360).
double clockwiseFrom(double from, double b)
{
    // For example, from 350 to 10 gives fmod -340, plus 360 = 20.
    double d = std::fmod(b - from, 360.0);
    if (d < 0)
        d += 360.0;
    return d;
}

// Faces ask again and again for the same geometry (a kind of face in several cells, every
// page built anew, the labels' few texts), and a hull's outline alone costs milliseconds:
// each result is made once per process and shared. With OpenGL the faces paint on the
// render thread, hence the lock. The descriptions come from the views, so their number is
// small; the cap only keeps an unforeseen caller from growing it without end.
template<typename Value> class MadeOnce
{
public:
    // Looks up under the lock but makes the value with the lock released, so a slow make does not
    // hold up other keys; two threads missing the same key may both make it, and the later insert
    // replaces the earlier.
    template<typename Make> Value get(const QByteArray &key, Make make)
    {
        {
            const QMutexLocker lock(&m_mutex);
            const auto found = m_values.constFind(key);
            if (found != m_values.constEnd())
                return *found;
        }
        const Value value = make();
        const QMutexLocker lock(&m_mutex);
        // At the cap the whole cache is emptied rather than one entry evicted, so the next
        // requests make their values again.
        if (m_values.size() >= kMaxEntries)
            m_values.clear();
        m_values.insert(key, value);
        return value;
    }

private:
    static constexpr qsizetype kMaxEntries = 256;
    QMutex m_mutex;
    QHash<QByteArray, Value> m_values;
};

// The numbers' exact bits, so that no two descriptions share a key.
QByteArray keyOf(std::initializer_list<double> numbers)
{
    // Each number takes eight bytes: { 1.0, 2.0 } gives a 16-byte key, and 0.0 and -0.0 give
    // different keys because their bits differ.
    QByteArray key(qsizetype(numbers.size() * sizeof(double)), Qt::Uninitialized);
    char *at = key.data();
    for (const double n : numbers) {
        std::memcpy(at, &n, sizeof n);
        at += sizeof n;
    }
    return key;
}

QByteArray keyOf(const QVariantMap &face)
{
    // This is compact JSON of the whole map; the keys come out sorted, so equal descriptions give
    // equal text.
    return QJsonDocument(QJsonObject::fromVariantMap(face)).toJson(QJsonDocument::Compact);
}

// The path texts the views draw (every needle and hub alike, a face's marks), each made
// once per face description, kind of path and numbers.
template<typename Make>
QString svgOnce(const QVariantMap &face, char kind, std::initializer_list<double> numbers,
                Make make)
{
    // As a static in a function template, it is separate for each distinct Make type, so each
    // caller's lambda gets its own cache of up to 256 entries; within one, the kind letter and the
    // numbers keep keys apart.
    static MadeOnce<QString> texts;
    return texts.get(keyOf(face) + kind + keyOf(numbers), make);
}

// The application font, read straight from its file: the labels' outlines do not depend
// on the fonts installed on the machine. Only textOutline() reads it, under its lock.
const QRawFont &labelFont()
{
    // Pixel size 100 only sets the outline's units, because label() scales each outline by its
    // bounding box. A font that fails to load is invalid and gives empty outlines.
    static const QRawFont font(QStringLiteral(":/fonts/RobotoMono-Bold.otf"), 100);
    return font;
}

QPainterPath makeTextOutline(const QString &text)
{
    const QRawFont &font = labelFont();
    QPainterPath path;
    if (!font.isValid())
        return path;
    // Glyphs are laid left to right from the origin, the pen moving by each glyph's advance; a
    // missing advance reads as zero.
    const QList<quint32> glyphs = font.glyphIndexesForString(text);
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
    QPointF pen;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        path.addPath(font.pathForGlyph(glyphs[i]).translated(pen));
        pen += advances.value(i);
    }
    return path;
}

QPainterPath textOutline(const QString &text)
{
    // Made under the lock: one font is shared by the threads that paint faces.
    static QMutex fontMutex;
    static MadeOnce<QPainterPath> outlines;
    // Keyed by the text alone, so a text shared by several faces is outlined once; only the making
    // takes fontMutex, so cache hits return without it.
    return outlines.get(text.toUtf8(), [&text] {
        const QMutexLocker lock(&fontMutex);
        return makeTextOutline(text);
    });
}

QString number(double v)
{
    // Three decimals with trailing zeros and a bare point dropped: 12.5 gives "12.5", 3.0 gives
    // "3", and -0.0004 rounds to "-0", which becomes "0".
    QString text = QString::number(v, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

} // namespace

DialGeometry::DialGeometry(QObject *parent)
    : QObject(parent)
{
}

DialGeometry::TickSize DialGeometry::tickSize(TickKind kind)
{
    // Sizes are fractions of the radius; Minor, and any value outside the three kinds, falls
    // through to the last return.
    switch (kind) {
    case Cardinal:
        return { 0.758, 0.044 };
    case Major:
        return { 0.813, 0.033 };
    case Minor:
        break;
    }
    return { 0.846, 0.0275 };
}

QList<DialGeometry::Tick> DialGeometry::tickRow(double first, double step, int count,
                                                int majorEvery, const QList<double> &cardinals)
{
    QList<Tick> row;
    for (int i = 0; i < count; ++i) {
        // Bearings are not wrapped: first 350, step 10, count 3 gives 350, 360 and 370.
        const double bearing = first + i * step;
        // A cardinal matches within 1e-6 either way around the circle, so cardinal 0 also marks a
        // tick at 360.
        const bool cardinal = std::any_of(cardinals.begin(), cardinals.end(), [&](double c) {
            const double d = clockwiseFrom(c, bearing);
            return d < 1e-6 || d > 360.0 - 1e-6;
        });
        // Cardinal beats major, and majorEvery of 0 or less gives no majors: with first 0, step 5,
        // majorEvery 6 and cardinals {0, 90}, i=0 is cardinal, i=6 (30 degrees) major, i=18 (90)
        // cardinal and i=1 minor.
        const TickKind kind = cardinal                ? Cardinal
            : (majorEvery > 0 && i % majorEvery == 0) ? Major
                                                      : Minor;
        row.append({ bearing, kind });
    }
    return row;
}

QPointF DialGeometry::pointAt(const Frame &frame, double bearing, double distance)
{
    const double r = distance * frame.radius;
    // Bearing 0 points up, since screen y grows downward, and 90 points right: bearing 90 at
    // distance 1 is the centre plus (radius, 0).
    return frame.centre + QPointF(r * std::sin(radians(bearing)), -r * std::cos(radians(bearing)));
}

QPainterPath DialGeometry::disc(const Frame &frame)
{
    QPainterPath path;
    path.addEllipse(frame.centre, frame.radius, frame.radius);
    return path;
}

QPainterPath DialGeometry::tick(const Frame &frame, const Tick &tick)
{
    const TickSize size = tickSize(tick.kind);
    const double b = radians(tick.bearing);
    // along is the outward unit vector at the bearing and across is its clockwise normal; the tick
    // is the rectangle from the kind's inner fraction out to kTickOuter, centred on the ray.
    const QPointF along(std::sin(b), -std::cos(b));
    const QPointF across(std::cos(b), std::sin(b));
    const QPointF halfWidth = across * (size.width / 2 * frame.radius);
    const QPointF inner = frame.centre + along * (size.inner * frame.radius);
    const QPointF outer = frame.centre + along * (kTickOuter * frame.radius);
    QPainterPath path;
    path.moveTo(inner - halfWidth);
    path.lineTo(outer - halfWidth);
    path.lineTo(outer + halfWidth);
    path.lineTo(inner + halfWidth);
    path.closeSubpath();
    return path;
}

QPainterPath DialGeometry::band(const Frame &frame, const QList<Tick> &ticks, double from,
                                double to)
{
    // span is how far to lies clockwise from from; when from equals to, span is 0, so only ticks
    // at from are kept and no segment is drawn.
    const double span = clockwiseFrom(from, to);
    QList<Tick> inside;
    for (const Tick &t : ticks) {
        const double d = clockwiseFrom(from, t.bearing);
        // The second test keeps a tick a hair counterclockwise of from, which the tolerance treats
        // as lying on it.
        if (d <= span + 1e-6 || d > 360.0 - 1e-6)
            inside.append(t);
    }
    // Ticks are sorted by clockwise distance from from, with such a tick counting as 0, so the
    // pairs below run around the band in order even across 360.
    std::sort(inside.begin(), inside.end(), [from](const Tick &a, const Tick &b) {
        auto key = [from](double bearing) {
            const double d = clockwiseFrom(from, bearing);
            return d > 360.0 - 1e-6 ? 0.0 : d;
        };
        return key(a.bearing) < key(b.bearing);
    });

    const double outer = kTickOuter * frame.radius;
    const double inner = kBandInner * frame.radius;
    const QRectF outerRect(frame.centre - QPointF(outer, outer), QSizeF(2 * outer, 2 * outer));
    const QRectF innerRect(frame.centre - QPointF(inner, inner), QSizeF(2 * inner, 2 * inner));
    QPainterPath path;
    // Each pair of neighbouring ticks gives one segment; fewer than two ticks inside gives an
    // empty path.
    for (qsizetype i = 0; i + 1 < inside.size(); ++i) {
        const double start = inside[i].bearing;
        // Measured clockwise from start, so a pair at 350 and 10 gets end 370 and the arcs below
        // still sweep forward.
        const double end = start + clockwiseFrom(start, inside[i + 1].bearing);
        // The ends run parallel to the ticks' long sides, a gap away from them.
        const double g1 = (tickSize(inside[i].kind).width / 2 + kBandGap) * frame.radius;
        const double g2 = (tickSize(inside[i + 1].kind).width / 2 + kBandGap) * frame.radius;
        // asin turns the straight gap into an angle at each radius, so the ends stay parallel to
        // the tick rather than radial: a gap of 2 is about 1.15 degrees at radius 100 and about
        // 1.43 at radius 80.
        const double outerStart = start + degrees(std::asin(g1 / outer));
        const double outerEnd = end - degrees(std::asin(g2 / outer));
        const double innerStart = start + degrees(std::asin(g1 / inner));
        const double innerEnd = end - degrees(std::asin(g2 / inner));
        // When ticks are too close for both gaps, there is no room and their segment is dropped.
        if (outerEnd <= outerStart || innerEnd <= innerStart)
            continue;
        // QPainterPath counts angles anticlockwise from 3 o'clock.
        path.moveTo(pointAt(frame, outerStart, kTickOuter));
        // A negative sweep runs clockwise along the outer arc; the inner arc comes back with a
        // positive sweep, closing a ring segment.
        path.arcTo(outerRect, 90.0 - outerStart, -(outerEnd - outerStart));
        path.lineTo(pointAt(frame, innerEnd, kBandInner));
        path.arcTo(innerRect, 90.0 - innerEnd, innerEnd - innerStart);
        path.closeSubpath();
    }
    return path;
}

QPainterPath DialGeometry::label(const Frame &frame, const Label &label)
{
    const QPainterPath outline = textOutline(label.text);
    const QRectF bounds = outline.boundingRect();
    // Empty text, or a font that failed to load, has empty bounds and yields no path, which also
    // avoids dividing by a zero height.
    if (bounds.isEmpty())
        return {};
    // The outline's box is scaled to label.height radii tall, and without a width the same factor
    // keeps its proportions: a box 70 high with height 0.1 and radius 100 gives sy = 10 / 70.
    const double sy = label.height * frame.radius / bounds.height();
    const double sx = label.width > 0 ? label.width * frame.radius / bounds.width() : sy;
    // A label whose map had an x is placed at that offset from the centre, in radii; any other
    // label goes at its bearing and distance.
    const QPointF centre = label.atOffset ? frame.centre + label.offset * frame.radius
                                          : pointAt(frame, label.bearing, label.distance);
    QTransform transform;
    // The steps apply to points in reverse: the box centre moves to the origin, is scaled, is
    // turned by the bearing when turned is set, then moves to its place, so the text is centred
    // there.
    transform.translate(centre.x(), centre.y());
    if (label.turned)
        transform.rotate(label.bearing);
    transform.scale(sx, sy);
    transform.translate(-bounds.center().x(), -bounds.center().y());
    return transform.map(outline);
}

QPainterPath DialGeometry::hull(const Frame &frame, const Hull &hull)
{
    static MadeOnce<QPainterPath> hulls;
    // The eight numbers that shape the hull are the key, bit for bit, so each distinct hull's
    // stroke is made once.
    return hulls.get(keyOf({ frame.centre.x(), frame.centre.y(), frame.radius, hull.halfLength,
                             hull.beam, hull.beamBehindCentre, hull.transom, hull.line }),
                     [&] { return makeHull(frame, hull); });
}

QPainterPath DialGeometry::makeHull(const Frame &frame, const Hull &hull)
{
    const double r = frame.radius;
    // The bow is up, at negative y, and the stern is below: halfLength 0.5 on radius 100 puts them
    // 50 above and 50 below the centre; widest is the y of the greatest beam.
    const double bow = -hull.halfLength * r;
    const double stern = hull.halfLength * r;
    const double half = hull.beam / 2 * r;
    const double widest = hull.beamBehindCentre * r;
    const double transom = hull.transom / 2 * r;
    const QPointF c = frame.centre;

    // The centre line: a blunt bow, the sides swelling to the greatest beam and drawing in
    // to a flat transom through rounded corners; the left side mirrors the right.
    QPainterPath line;
    line.moveTo(c + QPointF(0, bow));
    line.cubicTo(c + QPointF(0.35 * half, bow), c + QPointF(half, 0.35 * bow),
                 c + QPointF(half, widest));
    line.cubicTo(c + QPointF(half, widest + 0.6 * (stern - widest)),
                 c + QPointF(transom + 0.5 * (half - transom), stern), c + QPointF(transom, stern));
    line.lineTo(c + QPointF(-transom, stern));
    line.cubicTo(c + QPointF(-transom - 0.5 * (half - transom), stern),
                 c + QPointF(-half, widest + 0.6 * (stern - widest)), c + QPointF(-half, widest));
    line.cubicTo(c + QPointF(-half, 0.35 * bow), c + QPointF(-0.35 * half, bow),
                 c + QPointF(0, bow));
    line.closeSubpath();

    // The hull is drawn as a ring of width line radii around the centre line, not as a filled
    // shape.
    QPainterPathStroker stroker;
    stroker.setWidth(hull.line * r);
    stroker.setJoinStyle(Qt::RoundJoin);
    // Simplified, so that the ring has no overlapping parts and fills alike under either
    // fill rule.
    return stroker.createStroke(line).simplified();
}

QPainterPath DialGeometry::needle(const Frame &frame)
{
    const double r = frame.radius;
    const QPointF c = frame.centre;
    QPainterPath path;
    // A taper pointing at bearing 0, 0.0355 radii wide near the hub and 0.0125 at the tip, running
    // from 0.041 to 0.886 radii out.
    path.moveTo(c + QPointF(-0.0355 / 2 * r, -0.041 * r));
    path.lineTo(c + QPointF(-0.0125 / 2 * r, -0.886 * r));
    path.lineTo(c + QPointF(0.0125 / 2 * r, -0.886 * r));
    path.lineTo(c + QPointF(0.0355 / 2 * r, -0.041 * r));
    path.closeSubpath();
    return path;
}

QPainterPath DialGeometry::lubberMark(const Frame &frame)
{
    const double r = frame.radius;
    const QPointF c = frame.centre;
    QPainterPath path;
    // A triangle at the top, with its base at 0.974 radii and its tip at 0.875, pointing in at the
    // centre.
    path.moveTo(c + QPointF(-0.066 / 2 * r, -0.974 * r));
    path.lineTo(c + QPointF(0.066 / 2 * r, -0.974 * r));
    path.lineTo(c + QPointF(0, -0.875 * r));
    path.closeSubpath();
    return path;
}

QString DialGeometry::toSvg(const QPainterPath &path)
{
    QString svg;
    // Reserves about 16 characters per element as an estimate; the text grows beyond it if needed.
    svg.reserve(path.elementCount() * 16);
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            svg += QLatin1Char('M');
            break;
        case QPainterPath::LineToElement:
            svg += QLatin1Char('L');
            break;
        case QPainterPath::CurveToElement:
            svg += QLatin1Char('C');
            break;
        // A curve is three elements: its C carries the first control point and the two data
        // elements follow after a space, giving C x1 y1 x2 y2 x y.
        case QPainterPath::CurveToDataElement:
            svg += QLatin1Char(' ');
            break;
        }
        // Command letters are the only separators, as in M0 0L10 0; no Z is written, so a
        // closeSubpath shows only as any line it added back to the start.
        svg += number(e.x) + QLatin1Char(' ') + number(e.y);
    }
    return svg;
}

DialGeometry::Frame DialGeometry::frameOf(const QVariantMap &face)
{
    const double width = face.value(QStringLiteral("width")).toDouble();
    const double height = face.value(QStringLiteral("height")).toDouble();
    // The centre of the width by height box and half the diameter; missing keys read as 0, giving
    // a zero radius at the origin.
    return { QPointF(width / 2, height / 2),
             face.value(QStringLiteral("diameter")).toDouble() / 2 };
}

QList<DialGeometry::Tick> DialGeometry::ticksOf(const QVariantList &list)
{
    QList<Tick> ticks;
    for (const QVariant &item : list) {
        const QVariantMap map = item.toMap();
        // Kinds are clamped into 0 to 2, so any integer names a TickKind; a missing kind reads as
        // 0.
        const int kind = std::clamp(map.value(QStringLiteral("kind")).toInt(), 0, 2);
        ticks.append({ map.value(QStringLiteral("bearing")).toDouble(), TickKind(kind) });
    }
    return ticks;
}

QVariantList DialGeometry::ticks(double first, double step, int count, int majorEvery,
                                 const QVariantList &cardinals) const
{
    QList<double> cardinalBearings;
    for (const QVariant &c : cardinals)
        cardinalBearings.append(c.toDouble());
    QVariantList list;
    // This is the same {bearing, kind} shape that ticksOf reads, so a list from here can go
    // straight into a face's ticks.
    for (const Tick &t : tickRow(first, step, count, majorEvery, cardinalBearings))
        list.append(QVariantMap { { QStringLiteral("bearing"), t.bearing },
                                  { QStringLiteral("kind"), int(t.kind) } });
    return list;
}

QString DialGeometry::discPath(const QVariantMap &face) const
{
    // Kind d with no numbers, so there is one disc text per face description.
    return svgOnce(face, 'd', {}, [&face] { return toSvg(disc(frameOf(face))); });
}

QPainterPath DialGeometry::marksOf(const QVariantMap &face)
{
    static MadeOnce<QPainterPath> marks;
    // Shared by DialFaceImage and marksPath, so a face's marks are built once, whichever asks
    // first.
    return marks.get(keyOf(face), [&face] { return makeMarks(face); });
}

QPainterPath DialGeometry::makeMarks(const QVariantMap &face)
{
    const Frame frame = frameOf(face);
    QPainterPath path;
    // Ticks, labels, hull and lubber mark are merged into one path filled with one colour.
    for (const Tick &t : ticksOf(face.value(QStringLiteral("ticks")).toList()))
        path.addPath(tick(frame, t));
    for (const QVariant &item : face.value(QStringLiteral("labels")).toList()) {
        const QVariantMap map = item.toMap();
        Label l;
        l.text = map.value(QStringLiteral("text")).toString();
        l.bearing = map.value(QStringLiteral("bearing")).toDouble();
        l.distance = map.value(QStringLiteral("distance")).toDouble();
        l.height = map.value(QStringLiteral("height")).toDouble();
        l.width = map.value(QStringLiteral("width")).toDouble();
        l.turned = map.value(QStringLiteral("turned")).toBool();
        // An x key alone picks offset placement; a missing y then reads as 0.
        l.atOffset = map.contains(QStringLiteral("x"));
        l.offset = QPointF(map.value(QStringLiteral("x")).toDouble(),
                           map.value(QStringLiteral("y")).toDouble());
        path.addPath(label(frame, l));
    }
    const QVariantMap h = face.value(QStringLiteral("hull")).toMap();
    // Only a non-empty hull map draws a hull; missing numbers in it read as 0.
    if (!h.isEmpty()) {
        path.addPath(hull(frame,
                          { h.value(QStringLiteral("halfLength")).toDouble(),
                            h.value(QStringLiteral("beam")).toDouble(),
                            h.value(QStringLiteral("beamBehindCentre")).toDouble(),
                            h.value(QStringLiteral("transom")).toDouble(),
                            h.value(QStringLiteral("line")).toDouble() }));
    }
    if (face.value(QStringLiteral("lubber")).toBool())
        path.addPath(lubberMark(frame));
    return path;
}

QString DialGeometry::marksPath(const QVariantMap &face) const
{
    return svgOnce(face, 'm', {}, [&face] { return toSvg(marksOf(face)); });
}

QString DialGeometry::bandPath(const QVariantMap &face, double from, double to) const
{
    // from and to go into the key, so each band of a face has its own cached text.
    return svgOnce(face, 'b', { from, to }, [&] {
        return toSvg(
            band(frameOf(face), ticksOf(face.value(QStringLiteral("ticks")).toList()), from, to));
    });
}

QString DialGeometry::needlePath(const QVariantMap &face) const
{
    return svgOnce(face, 'n', {}, [&face] { return toSvg(needle(frameOf(face))); });
}

QString DialGeometry::circlePath(const QVariantMap &face, double radius) const
{
    return svgOnce(face, 'c', { radius }, [&] {
        Frame frame = frameOf(face);
        // radius is a fraction of the face's radius: 0.1 on a face of diameter 200 gives a circle
        // of radius 10 at the centre.
        frame.radius *= radius;
        return toSvg(disc(frame));
    });
}
