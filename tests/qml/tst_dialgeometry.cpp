/*
 * Tests DialGeometry, the geometry every dial face draws with, and DialChoice, which chooses a
 * face for a cell. Most tests build a path with a static DialGeometry function and probe it with
 * contains, bounding boxes or corner points; bearingOf and distanceOf turn points back into
 * bearing and distance. Other tests check that marksOf and the instance methods marksPath,
 * circlePath and bandPath give the same SVG text as toSvg applied to the static paths, and
 * different text for faces that differ. The last tests check the face table by channel, channel
 * count and override, and the display flags of each face.
 */
#include "app/Backend.h"
#include "qt/qml/Zelvo/DialChoice.h"
#include "qt/qml/Zelvo/DialGeometry.h"

#include <QPainterPath>
#include <QTest>

#include <cmath>

// The geometry that every dial face shares, in one frame of radius 100 about (200, 200),
// and the choice of face for a cell.
class TestDialGeometry : public QObject
{
    Q_OBJECT

private:
    // Every expected number below is in this frame, so 0.01 R is 1 pixel.
    const DialGeometry::Frame m_frame { QPointF(200, 200), 100 };

    // Bearing of a point seen from the centre, clockwise from 12 o'clock, in [0, 360).
    [[nodiscard]] double bearingOf(QPointF p) const
    {
        // x and -y are swapped into atan2 because screen y grows downward. A point 50 above the
        // centre, d = (0, -50), gives 0; a point 50 to its right, d = (50, 0), gives 90.
        const QPointF d = p - m_frame.centre;
        const double b = std::atan2(d.x(), -d.y()) * 180.0 / M_PI;
        return b < 0 ? b + 360 : b;
    }
    [[nodiscard]] double distanceOf(QPointF p) const
    {
        const QPointF d = p - m_frame.centre;
        // Returned in radii: the point (260, 200) gives 0.6.
        return std::hypot(d.x(), d.y()) / m_frame.radius;
    }

private slots:
    void tickRowKinds_data()
    {
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("majorEvery");
        QTest::addColumn<QList<double>>("cardinals");
        QTest::addColumn<QString>("kinds"); // m minor, M major, C cardinal

        // 26 ticks from -120 in steps of 9.6 end at 120. With majorEvery 5, indices 0, 5, 10, 15,
        // 20 and 25 are major.
        QTest::newRow("wind speed: major every 10 units")
            << -120.0 << 9.6 << 26 << 5 << QList<double>() << "MmmmmMmmmmMmmmmMmmmmMmmmmM";
        // Index 9, at 90, is also a third tick, but it shows as C: a cardinal wins over major. The
        // row stops at 110, so 180 and 270 never appear.
        QTest::newRow("full circle: cardinals, then every 30 degrees")
            << 0.0 << 10.0 << 12 << 3 << QList<double> { 0, 90, 180, 270 } << "CmmMmmMmmCmm";
        // Index 6 is bearing 0 and index 24 is bearing 180; both are cardinal, and the other
        // multiples of three are major.
        QTest::newRow("prop: -60 major, cardinal at 0 and 180")
            << -60.0 << 10.0 << 25 << 3 << QList<double> { 0, 180 } << "MmmMmmCmmMmmMmmMmmMmmMmmC";
        // majorEvery 0 makes no majors. Bearing 270 is still cardinal, because -90 and 270 are the
        // same bearing.
        QTest::newRow("a cardinal named as -90 matches 270")
            << 180.0 << 90.0 << 2 << 0 << QList<double> { -90 } << "mC";
    }

    void tickRowKinds()
    {
        QFETCH(double, first);
        QFETCH(double, step);
        QFETCH(int, count);
        QFETCH(int, majorEvery);
        QFETCH(QList<double>, cardinals);
        QFETCH(QString, kinds);
        const QList<DialGeometry::Tick> row
            = DialGeometry::tickRow(first, step, count, majorEvery, cardinals);
        QString got;
        for (const DialGeometry::Tick &t : row)
            got += QLatin1Char("mMC"[t.kind]);
        QCOMPARE(got, kinds);
        // The last bearing is first + (count - 1) * step, for example -120 + 25 * 9.6 = 120,
        // compared with QCOMPARE's fuzzy double comparison.
        QCOMPARE(row.last().bearing, first + (count - 1) * step);
    }

    void tickIsCentredOnItsBearing_data()
    {
        QTest::addColumn<double>("bearing");
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("inner");
        QTest::addColumn<double>("width");
        // Each kind has its own inner distance and width. The outer end is 0.901 for all of them,
        // as the check on the middle point shows.
        QTest::newRow("minor at 3 o'clock") << 90.0 << int(DialGeometry::Minor) << 0.846 << 0.0275;
        QTest::newRow("major at -120") << -120.0 << int(DialGeometry::Major) << 0.813 << 0.033;
        QTest::newRow("cardinal at 6 o'clock")
            << 180.0 << int(DialGeometry::Cardinal) << 0.758 << 0.044;
        // 160/3 is not a multiple of 90, so the rotated corners are checked off the axes.
        QTest::newRow("minor at 53.3") << 160.0 / 3 << int(DialGeometry::Minor) << 0.846 << 0.0275;
    }

    void tickIsCentredOnItsBearing()
    {
        QFETCH(double, bearing);
        QFETCH(int, kind);
        QFETCH(double, inner);
        QFETCH(double, width);
        const QPainterPath tick
            = DialGeometry::tick(m_frame, { bearing, DialGeometry::TickKind(kind) });
        const QPolygonF corners = tick.toFillPolygon();
        QPointF sum;
        // The first four points of the fill polygon are the rectangle's corners; toFillPolygon
        // repeats the first point to close it.
        for (int i = 0; i < 4; ++i)
            sum += corners[i];
        const QPointF middle = sum / 4;
        // Compared in thousandths modulo 360000, so that -120 matches: fmod(-120 + 360, 360) is
        // 240, and bearingOf also gives 240, which is 240000 on both sides.
        QCOMPARE(qRound(bearingOf(middle) * 1000) % 360000,
                 qRound(std::fmod(bearing + 360, 360) * 1000));
        // The middle lies halfway between the inner and outer ends. For a minor tick that is
        // (0.846 + 0.901) / 2 = 0.8735, the radius the band test probes.
        QVERIFY(qAbs(distanceOf(middle) - (inner + 0.901) / 2) < 1e-3);
        // Long sides along the radius: the inner and outer ends at their distances.
        QVERIFY(tick.contains(DialGeometry::pointAt(m_frame, bearing, 0.9)));
        QVERIFY(!tick.contains(DialGeometry::pointAt(m_frame, bearing, 0.905)));
        QVERIFY(tick.contains(DialGeometry::pointAt(m_frame, bearing, inner + 0.003)));
        QVERIFY(!tick.contains(DialGeometry::pointAt(m_frame, bearing, inner - 0.003)));
        // Corner 0 to corner 1 runs along the radius and corner 1 to corner 2 runs across it. For
        // a minor tick the cross side is 0.0275 R = 2.75.
        const QLineF side(corners[0], corners[1]);
        QVERIFY(qAbs(QLineF(corners[1], corners[2]).length() - width * m_frame.radius) < 1e-6);
        QVERIFY(qAbs(side.length() - (0.901 - inner) * m_frame.radius) < 1e-6);
    }

    void bandIsBrokenAtEveryTick_data()
    {
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("majorEvery");
        QTest::addColumn<QList<double>>("cardinals");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<int>("segments");

        const QList<double> compass { 0, 90, 180, 270 };
        QTest::newRow("AWA port, across 0")
            << 0.0 << 10.0 << 36 << 3 << compass << 310.0 << 340.0 << 3;
        QTest::newRow("TWA starboard, past the cardinal")
            << 0.0 << 10.0 << 36 << 3 << compass << 60.0 << 120.0 << 6;
        QTest::newRow("Rudder starboard")
            << 60.0 << 15.0 << 17 << 2 << QList<double> { 180 } << 60.0 << 180.0 << 8;
        QTest::newRow("RPM red") << -120.0 << 9.6 << 26 << 5 << QList<double>() << 52.8 << 120.0
                                 << 7;
        QTest::newRow("Depth shallow, from a negative bearing")
            << -120.0 << 12.0 << 11 << 5 << QList<double>() << -120.0 << -84.0 << 3;
    }

    void bandIsBrokenAtEveryTick()
    {
        QFETCH(double, first);
        QFETCH(double, step);
        QFETCH(int, count);
        QFETCH(int, majorEvery);
        QFETCH(QList<double>, cardinals);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(int, segments);
        const QList<DialGeometry::Tick> ticks
            = DialGeometry::tickRow(first, step, count, majorEvery, cardinals);
        const QPainterPath band = DialGeometry::band(m_frame, ticks, from, to);
        // One piece per interval between ticks inside the range. From 310 to 340 with ticks every
        // 10, the ticks at 320 and 330 break it into 3 pieces; from 52.8 to 120 in steps of 9.6
        // there are 7.
        QCOMPARE(band.toSubpathPolygons().size(), segments);
        for (const DialGeometry::Tick &t : ticks) {
            // Never over a tick: a gap of background of 0.01 R beside each.
            const QPainterPath tick = DialGeometry::tick(m_frame, t);
            QVERIFY(!band.intersects(tick));
            QTransform grow;
            grow.translate(m_frame.centre.x(), m_frame.centre.y());
            grow.rotate(t.bearing);
            // Half the tick's width plus 0.009 R, which falls inside the 0.01 R gap beside the
            // tick, probed at 0.87 R.
            const double half = DialGeometry::tickSize(t.kind).width / 2 + 0.009;
            for (double side : { -half, half }) {
                const QPointF p = grow.map(QPointF(side * m_frame.radius, -0.87 * m_frame.radius));
                QVERIFY2(!band.contains(p), qPrintable(QString::number(t.bearing)));
            }
        }
        // Filled between the ticks, over the radial extent of a minor tick, only in range.
        const double span = std::fmod(to - from + 360, 360);
        for (int i = 0; i < segments; ++i) {
            // Each interval's middle is filled at 0.8735 R. It is empty at 0.84 R, inside a minor
            // tick's inner end of 0.846, and at 0.905 R, beyond the outer end of 0.901.
            const double middle = from + (i + 0.5) * span / segments;
            QVERIFY(band.contains(DialGeometry::pointAt(m_frame, middle, 0.8735)));
            QVERIFY(!band.contains(DialGeometry::pointAt(m_frame, middle, 0.84)));
            QVERIFY(!band.contains(DialGeometry::pointAt(m_frame, middle, 0.905)));
        }
        // Half a step outside either end of the range stays empty.
        QVERIFY(!band.contains(DialGeometry::pointAt(m_frame, from - step / 2, 0.8735)));
        QVERIFY(!band.contains(DialGeometry::pointAt(m_frame, to + step / 2, 0.8735)));
    }

    void labelIsCentredAtItsBearing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("bearing");
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("turned");
        QTest::addColumn<bool>("wide"); // wider than high on the screen

        // The "wide" column states whether the bounding box is wider than it is high on the
        // screen.
        QTest::newRow("upright two digits") << "10" << -72.0 << 0.66 << 0.116 << false << true;
        QTest::newRow("upright E") << "E" << 90.0 << 0.635 << 0.111 << false << false;
        QTest::newRow("E turned to face the rim") << "E" << 90.0 << 0.63 << 0.111 << true << true;
        QTest::newRow("210 turned by its bearing stays wide")
            << "210" << 210.0 << 0.70 << 0.075 << true << true;
        QTest::newRow("S turned upside down keeps its height")
            << "S" << 180.0 << 0.63 << 0.111 << true << false;
    }

    void labelIsCentredAtItsBearing()
    {
        QFETCH(QString, text);
        QFETCH(double, bearing);
        QFETCH(double, distance);
        QFETCH(double, height);
        QFETCH(bool, turned);
        QFETCH(bool, wide);
        DialGeometry::Label label;
        label.text = text;
        label.bearing = bearing;
        label.distance = distance;
        label.height = height;
        label.turned = turned;
        const QRectF box = DialGeometry::label(m_frame, label).boundingRect();
        const QPointF at = DialGeometry::pointAt(m_frame, bearing, distance);
        // Turned about its centre: the bounding box of a slanted outline is centred only
        // roughly.
        const double tolerance = std::fmod(bearing, 90) == 0 ? 0.01 : 0.01 * m_frame.radius;
        QVERIFY(qAbs(box.center().x() - at.x()) < tolerance);
        QVERIFY(qAbs(box.center().y() - at.y()) < tolerance);
        QCOMPARE(box.width() > box.height(), wide);
        // A turned label at 90 or 270 lies on its side, so its letter height runs along the box's
        // width and not its height.
        const double across = qFuzzyCompare(std::fmod(bearing + 360, 180), 90.0) && turned
            ? box.width()
            : box.height();
        // The height is checked only where the box is the glyph box itself: upright labels, or
        // labels turned by a multiple of 90.
        if (!turned || std::fmod(bearing, 90) == 0)
            QVERIFY(qAbs(across - height * m_frame.radius) < 0.01);
    }

    void labelCountersStayOpen()
    {
        DialGeometry::Label label;
        label.text = QStringLiteral("080");
        label.bearing = 0;
        label.distance = 0.7;
        label.height = 0.2;
        const QPainterPath path = DialGeometry::label(m_frame, label);
        // The middles of the 8's two loops are not filled.
        const QRectF box = path.boundingRect();
        // The probes a quarter of the box's height above and below its centre fall inside the 8's
        // loops. They must be holes, so the fill must leave inner contours empty.
        QVERIFY(!path.contains(box.center() - QPointF(0, box.height() / 4)));
        QVERIFY(!path.contains(box.center() + QPointF(0, box.height() / 4)));
        // Half a pixel below the top meets the stroke at the top of the 8.
        QVERIFY(path.contains(QPointF(box.center().x(), box.top() + 0.5)));
    }

    void markInABoxFillsTheBox()
    {
        DialGeometry::Label label;
        label.text = QStringLiteral("\u00d7100");
        label.atOffset = true;
        label.offset = QPointF(0, -0.22);
        label.height = 0.093;
        label.width = 0.29;
        const QRectF box = DialGeometry::label(m_frame, label).boundingRect();
        // The text is stretched to fill its box exactly: 0.29 R is 29 wide and 0.093 R is 9.3
        // high.
        QVERIFY(qAbs(box.width() - 29) < 0.01);
        QVERIFY(qAbs(box.height() - 9.3) < 0.01);
        // The offset (0, -0.22) puts the box's centre 22 pixels above the frame centre, at y 178.
        QVERIFY(qAbs(box.center().y() - 178) < 0.01);
        QVERIFY(qAbs(box.center().x() - 200) < 0.01);
    }

    void hullOutline_data()
    {
        QTest::addColumn<double>("halfLength");
        QTest::addColumn<double>("beam");
        QTest::addColumn<double>("behind");
        QTest::addColumn<double>("transom");
        QTest::addColumn<double>("line");
        QTest::newRow("wind-angle faces") << 0.72 << 0.51 << 0.13 << 0.31 << 0.016;
        QTest::newRow("vessel") << 0.53 << 0.38 << 0.09 << 0.25 << 0.012;
    }

    void hullOutline()
    {
        QFETCH(double, halfLength);
        QFETCH(double, beam);
        QFETCH(double, behind);
        QFETCH(double, transom);
        QFETCH(double, line);
        const QPainterPath hull
            = DialGeometry::hull(m_frame, { halfLength, beam, behind, transom, line });
        const QRectF box = hull.boundingRect();
        const double r = m_frame.radius;
        // Half the line width stands out past each end. For the first row the top is 200 - 72 -
        // 0.8 = 127.2.
        QVERIFY(qAbs(box.top() - (200 - halfLength * r - line * r / 2)) < 0.3);
        QVERIFY(qAbs(box.bottom() - (200 + halfLength * r + line * r / 2)) < 0.3);
        QVERIFY(qAbs(box.width() - (beam + line) * r) < 0.3);
        QVERIFY(qAbs(box.center().x() - 200) < 0.01);
        // A line, not a filled hull: the centre is open, the line at the greatest beam is not.
        QVERIFY(!hull.contains(m_frame.centre));
        // At the greatest beam, which lies behind the centre, the line is hit at beam/2 and missed
        // one line width further out.
        QVERIFY(hull.contains(QPointF(200 + beam / 2 * r, 200 + behind * r)));
        QVERIFY(!hull.contains(QPointF(200 + beam / 2 * r + line * r, 200 + behind * r)));
        // A flat transom, the bow narrow.
        QVERIFY(hull.contains(QPointF(200 + transom / 4 * r, 200 + halfLength * r)));
        QVERIFY(!hull.contains(QPointF(200 + beam / 4 * r, 200 - halfLength * r)));
    }

    // Faces share what they ask for alike; a description that differs in any part gets
    // its own geometry, never one made for another face.
    void sharedGeometryKeepsFacesApart_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QVariant>("value");

        QTest::newRow("label text")
            << "labels"
            << QVariant(QVariantList { QVariantMap {
                   { "text", "30" }, { "bearing", 90 }, { "distance", 0.7 }, { "height", 0.1 } } });
        QTest::newRow("label turned")
            << "labels"
            << QVariant(QVariantList { QVariantMap { { "text", "20" },
                                                     { "bearing", 90 },
                                                     { "distance", 0.7 },
                                                     { "height", 0.1 },
                                                     { "turned", true } } });
        QTest::newRow("hull line") << "hull"
                                   << QVariant(QVariantMap { { "halfLength", 0.72 },
                                                             { "beam", 0.51 },
                                                             { "beamBehindCentre", 0.13 },
                                                             { "transom", 0.31 },
                                                             { "line", 0.0161 } });
        QTest::newRow("diameter") << "diameter" << QVariant(256.0);
        QTest::newRow("lubber mark") << "lubber" << QVariant(true);
    }

    void sharedGeometryKeepsFacesApart()
    {
        QFETCH(QString, part);
        QFETCH(QVariant, value);
        const QVariantMap face {
            { "width", 257.96 },
            { "height", 257.96 },
            { "diameter", 257 },
            { "ticks", QVariantList { QVariantMap { { "bearing", 0 }, { "kind", 2 } } } },
            { "labels",
              QVariantList { QVariantMap {
                  { "text", "20" }, { "bearing", 90 }, { "distance", 0.7 }, { "height", 0.1 } } } },
            { "hull",
              QVariantMap { { "halfLength", 0.72 },
                            { "beam", 0.51 },
                            { "beamBehindCentre", 0.13 },
                            { "transom", 0.31 },
                            { "line", 0.016 } } }
        };
        // insert replaces the one part named by the row, so `other` differs from `face` only
        // there. The change can be as small as a hull line of 0.0161 against 0.016.
        QVariantMap other = face;
        other.insert(part, value);

        const QPainterPath first = DialGeometry::marksOf(face);
        const QPainterPath changed = DialGeometry::marksOf(other);
        QVERIFY(changed != first);
        // Asking again for either description must give back the same path, whatever was asked for
        // in between.
        QCOMPARE(DialGeometry::marksOf(face), first);
        QCOMPARE(DialGeometry::marksOf(other), changed);
        DialGeometry geometry;
        // One instance is asked for `other` first and `face` second; each must get its own text.
        QCOMPARE(geometry.marksPath(other), DialGeometry::toSvg(changed));
        QCOMPARE(geometry.marksPath(face), DialGeometry::toSvg(first));
    }

    void sharedPathTextsKeepTheirNumbersApart()
    {
        const QVariantMap face { { "width", 200 },
                                 { "height", 200 },
                                 { "diameter", 200 },
                                 { "ticks", DialGeometry().ticks(0, 10, 36, 3) } };
        DialGeometry geometry;
        // The face is 200 by 200, so its frame is centred at (100, 100) with radius 100. A
        // fraction of 0.1 gives a disc of radius 10, and 0.2 gives radius 20.
        DialGeometry::Frame hub { QPointF(100, 100), 10 };
        QCOMPARE(geometry.circlePath(face, 0.1), DialGeometry::toSvg(DialGeometry::disc(hub)));
        hub.radius = 20;
        QCOMPARE(geometry.circlePath(face, 0.2), DialGeometry::toSvg(DialGeometry::disc(hub)));
        // The same face with different band ends must give different text, so the ends are part of
        // what tells two bands apart.
        QVERIFY(geometry.bandPath(face, 0, 90) != geometry.bandPath(face, 0, 180));
        QCOMPARE(geometry.bandPath(face, 0, 90),
                 DialGeometry::toSvg(DialGeometry::band(
                     DialGeometry::frameOf(face),
                     DialGeometry::ticksOf(face.value("ticks").toList()), 0, 90)));
    }

    void needleAndLubberMark()
    {
        // The needle runs from 0.886 R to 0.041 R above the centre and is 3.55 wide.
        const QRectF needle = DialGeometry::needle(m_frame).boundingRect();
        QVERIFY(qAbs(needle.top() - (200 - 88.6)) < 1e-6);
        QVERIFY(qAbs(needle.bottom() - (200 - 4.1)) < 1e-6);
        QVERIFY(qAbs(needle.width() - 3.55) < 1e-6);
        const QPolygonF lubber = DialGeometry::lubberMark(m_frame).toFillPolygon();
        const QRectF mark = lubber.boundingRect();
        // The lubber mark runs from 0.974 R to 0.875 R above the centre and is 6.6 wide.
        QVERIFY(qAbs(mark.top() - (200 - 97.4)) < 1e-6);
        QVERIFY(qAbs(mark.bottom() - (200 - 87.5)) < 1e-6);
        QVERIFY(qAbs(mark.width() - 6.6) < 1e-6);
    }

    void svgTextRoundTrips()
    {
        QPainterPath path;
        path.moveTo(1.5, -2);
        path.lineTo(3.25, 4);
        path.cubicTo(1, 2, 3, 4, 5.0004, 6);
        path.closeSubpath();
        // Numbers are written in short form, and 5.0004 comes out as 5. closeSubpath appears as a
        // line back to the start, "L1.5 -2".
        QCOMPARE(DialGeometry::toSvg(path), QStringLiteral("M1.5 -2L3.25 4C1 2 3 4 5 6L1.5 -2"));
    }

    void faceForCell_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("override");
        QTest::addColumn<QString>("face");

        // A heading channel in a single-channel cell gives Compass. The same channel in a
        // two-channel cell falls through to Clock.
        QTest::newRow("heading") << 73 << 1 << int(Backend::NONE) << "Compass";
        QTest::newRow("course over ground, magnetic")
            << 234 << 1 << int(Backend::NONE) << "Compass";
        QTest::newRow("heading among two channels falls through")
            << 73 << 2 << int(Backend::NONE) << "Clock";
        QTest::newRow("heading override on any channel")
            << 65 << 1 << int(Backend::HEADING) << "Compass";
        QTest::newRow("apparent wind angle") << 81 << 1 << int(Backend::NONE) << "AWA";
        QTest::newRow("true wind angle") << 89 << 1 << int(Backend::CLOCK) << "TWA";
        QTest::newRow("wind direction") << 109 << 1 << int(Backend::NONE) << "TWD";
        QTest::newRow("rudder") << 11 << 1 << int(Backend::NONE) << "Rudder";
        QTest::newRow("true wind speed in m/s") << 86 << 1 << int(Backend::NONE) << "TWS";
        QTest::newRow("apparent wind speed in knots") << 77 << 1 << int(Backend::NONE) << "AWS";
        QTest::newRow("speed override beats the boat-speed channel")
            << 65 << 1 << int(Backend::SPEED) << "TWS";
        QTest::newRow("boat speed") << 65 << 1 << int(Backend::NONE) << "BSP";
        QTest::newRow("depth in fathoms") << 195 << 1 << int(Backend::NONE) << "Depth";
        // The table is searched row by row, each row matching either a channel or an override. The
        // AWA channel sits in an earlier row than the depth override, so 81 with DEPTH gives AWA.
        QTest::newRow("a channel of an earlier row beats a later override")
            << 81 << 1 << int(Backend::DEPTH) << "AWA";
        QTest::newRow("an override of an earlier row beats a later channel")
            << 193 << 1 << int(Backend::RUDDER) << "Rudder";
        QTest::newRow("prop has no channel") << 200 << 1 << int(Backend::PROP) << "Prop";
        // Channel -1 stands for no channel, so the override alone decides the face.
        QTest::newRow("engine has no channel") << -1 << 1 << int(Backend::RPM) << "RPM";
        QTest::newRow("clock override on a plain channel")
            << 220 << 1 << int(Backend::CLOCK) << "Clock";
        QTest::newRow("any other channel") << 117 << 1 << int(Backend::NONE) << "Clock";
    }

    void faceForCell()
    {
        QFETCH(int, channel);
        QFETCH(int, count);
        QFETCH(int, override);
        QFETCH(QString, face);
        QCOMPARE(DialChoice::faceFor(channel, count, override), face);
    }

    // Each listed face has valueInsideDial and turnsShortestWay opposite to each other: the first
    // six show the value inside the dial, and the second six turn the shortest way.
    void overlayAndValueText()
    {
        QCOMPARE(DialChoice::overlayFor(QStringLiteral("Compass")), QStringLiteral("Vessel"));
        QCOMPARE(DialChoice::overlayFor(QStringLiteral("Clock")), QStringLiteral("Pointer"));
        for (const char *face : { "Rudder", "AWS", "TWS", "BSP", "Depth", "RPM" }) {
            QVERIFY(DialChoice::valueInsideDial(QLatin1String(face)));
            QVERIFY(!DialChoice::turnsShortestWay(QLatin1String(face)));
        }
        for (const char *face : { "Compass", "AWA", "TWA", "TWD", "Prop", "Clock" }) {
            QVERIFY(!DialChoice::valueInsideDial(QLatin1String(face)));
            QVERIFY(DialChoice::turnsShortestWay(QLatin1String(face)));
        }
    }
};

QTEST_MAIN(TestDialGeometry)
#include "tst_dialgeometry.moc"
