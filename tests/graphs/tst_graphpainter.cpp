// Painting a graph and fitting its value axis: the auto-range table (growing by the
// default step in closed form, shrinking back to the default, fixed ends), the mapping
// of the two back ends, which labels show, and pixel probes on lines and fills drawn
// the way the 32-bit board draws (an image) and the 64-bit board (a framebuffer shown
// upside down).

#include "graphs/GraphPainter.h"
#include "tests/support/LabelInk.h"

#include <QDebug>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

const double kNone = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

QList<QPointF> flat(double value, int from, int to)
{
    QList<QPointF> points;
    for (int x = from; x <= to; ++x)
        points.append(QPointF(x, value));
    return points;
}

QImage paintOn(GraphPainter &painter, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    painter.paint(&p, width, height);
    p.end();
    return image;
}

QString describe(const QRectF &label, const QRectF &caption)
{
    QString text;
    QDebug(&text).nospace() << "label " << label << " crosses caption " << caption;
    return text;
}

GraphState fixedAxis(qint64 min, qint64 max)
{
    GraphState state;
    state.min = min;
    state.max = max;
    state.resizable = false;
    state.color = QColor(0, 0, 255);
    state.colorBorder = QColor(255, 0, 0);
    state.colorText = QColor(255, 255, 255);
    return state;
}

} // namespace

class TestGraphPainter : public QObject
{
    Q_OBJECT

private slots:
    void autoRange_data()
    {
        QTest::addColumn<double>("defaultMin");
        QTest::addColumn<double>("defaultMax");
        QTest::addColumn<qint64>("min");
        QTest::addColumn<qint64>("max");
        QTest::addColumn<double>("dataMin");
        QTest::addColumn<double>("dataMax");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<qint64>("newMin");
        QTest::addColumn<qint64>("newMax");

        const int plain = CustomGraph::NoWrap;
        QTest::newRow("usual preset: top from the data")
            << 0.0 << kNone << qint64(0) << qint64(0) << 5.0 << 12.0 << plain << true << qint64(0)
            << qint64(30);
        QTest::newRow("barometer: both ends")
            << kNone << kNone << qint64(0) << qint64(0) << 1013.0 << 1013.0 << plain << true
            << qint64(990) << qint64(1030);
        QTest::newRow("barometer settled")
            << kNone << kNone << qint64(990) << qint64(1030) << 1010.0 << 1016.0 << plain << false
            << qint64(990) << qint64(1030);
        QTest::newRow("barometer far below the top")
            << kNone << kNone << qint64(990) << qint64(1030) << 992.0 << 995.0 << plain << true
            << qint64(990) << qint64(1010);
        QTest::newRow("depth grows by its default")
            << 0.0 << 50.0 << qint64(0) << qint64(50) << 2.0 << 73.0 << plain << true << qint64(0)
            << qint64(100);
        QTest::newRow("depth grows in several steps")
            << 0.0 << 50.0 << qint64(0) << qint64(50) << 2.0 << 173.0 << plain << true << qint64(0)
            << qint64(200);
        QTest::newRow("depth back to its default")
            << 0.0 << 50.0 << qint64(0) << qint64(100) << 2.0 << 40.0 << plain << true << qint64(0)
            << qint64(50);
        QTest::newRow("depth stays up near the default")
            << 0.0 << 50.0 << qint64(0) << qint64(100) << 2.0 << 46.0 << plain << false << qint64(0)
            << qint64(100);
        QTest::newRow("a default of 0 fixes that end")
            << 0.0 << 50.0 << qint64(0) << qint64(50) << -20.0 << 10.0 << plain << false
            << qint64(0) << qint64(50);
        QTest::newRow("lower end shrinks to its default")
            << -10.0 << 0.0 << qint64(-50) << qint64(0) << -5.0 << 0.0 << plain << true
            << qint64(-10) << qint64(0);
        QTest::newRow("lower end grows down")
            << -45.0 << 45.0 << qint64(-45) << qint64(45) << -100.0 << 10.0 << plain << true
            << qint64(-135) << qint64(45);
        // A step below 1 counts as 1: it would otherwise truncate back and never arrive.
        QTest::newRow("step below 1") << 0.0 << 0.3 << qint64(0) << qint64(0) << 0.0 << 5.0 << plain
                                      << true << qint64(0) << qint64(5);
        // 2.5 a step, truncated toward zero: -7, -4, -1, then 1, 3.
        QTest::newRow("fractional step across 0") << 0.0 << 2.5 << qint64(0) << qint64(-10) << -20.0
                                                  << 3.0 << plain << true << qint64(0) << qint64(3);
        QTest::newRow("huge data clamped")
            << 0.0 << kNone << qint64(0) << qint64(0) << 0.0 << 1e300 << plain << true << qint64(0)
            << qint64(1'000'000'000'000'020);
        QTest::newRow("huge default in one step")
            << 0.0 << 1e12 << qint64(0) << qint64(0) << 0.0 << 5e14 << plain << true << qint64(0)
            << qint64(500'000'000'000'000);
        QTest::newRow("infinite data: nothing")
            << 0.0 << kNone << qint64(0) << qint64(0) << 0.0 << kInfinity << plain << false
            << qint64(0) << qint64(0);
        QTest::newRow("no data: nothing") << 0.0 << kNone << qint64(0) << qint64(0) << kInfinity
                                          << -kInfinity << plain << false << qint64(0) << qint64(0);
        // A fractional default truncates to the limit already set: no change, no repaint.
        QTest::newRow("fractional default already set")
            << 0.0 << 50.5 << qint64(0) << qint64(50) << -10.0 << -10.0 << plain << false
            << qint64(0) << qint64(50);
        QTest::newRow("continuous: kept within a turn")
            << 0.0 << 0.0 << qint64(-200) << qint64(200) << -30.0 << 30.0
            << int(CustomGraph::WrapContinuous360) << false << qint64(-180) << qint64(180);
    }

    void autoRange()
    {
        QFETCH(double, defaultMin);
        QFETCH(double, defaultMax);
        QFETCH(qint64, min);
        QFETCH(qint64, max);
        QFETCH(double, dataMin);
        QFETCH(double, dataMax);
        QFETCH(int, mode);
        QFETCH(bool, changed);
        QFETCH(qint64, newMin);
        QFETCH(qint64, newMax);
        GraphPainter painter(GraphPainter::Target::Image);
        painter.state.defaultMin = defaultMin;
        painter.state.defaultMax = defaultMax;
        painter.state.min = min;
        painter.state.max = max;
        painter.state.wrapMode = CustomGraph::WrapMode(mode);
        QCOMPARE(painter.checkResize(dataMax, dataMin), changed);
        QCOMPARE(painter.state.min, newMin);
        QCOMPARE(painter.state.max, newMax);
    }

    void fixedAxisNeverMoves()
    {
        GraphPainter painter(GraphPainter::Target::Image);
        painter.state = fixedAxis(-45, 45);
        QVERIFY(!painter.checkResize(170, -170));
        QCOMPARE(painter.state.min, -45);
        QCOMPARE(painter.state.max, 45);
    }

    void mapping_data()
    {
        QTest::addColumn<bool>("framebuffer");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<qint64>("max");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QPointF>("mapped");

        QTest::newRow("image: larger values higher")
            << false << false << qint64(100) << QPointF(10, 75) << QPointF(10, 50);
        QTest::newRow("framebuffer: drawn downward, shown upright")
            << true << false << qint64(100) << QPointF(10, 75) << QPointF(10, 150);
        QTest::newRow("image: flat axis at the top")
            << false << false << qint64(0) << QPointF(10, 75) << QPointF(10, 0);
        QTest::newRow("image: no value at the top")
            << false << false << qint64(100) << QPointF(10, kNone) << QPointF(10, 0);
        QTest::newRow("image vertical: larger values left")
            << false << true << qint64(100) << QPointF(10, 75) << QPointF(100, 10);
        QTest::newRow("framebuffer vertical")
            << true << true << qint64(100) << QPointF(10, 75) << QPointF(300, 10);
        QTest::newRow("vertical flat: the middle")
            << true << true << qint64(0) << QPointF(10, 75) << QPointF(200, 10);
    }

    void mapping()
    {
        QFETCH(bool, framebuffer);
        QFETCH(bool, vertical);
        QFETCH(qint64, max);
        QFETCH(QPointF, point);
        QFETCH(QPointF, mapped);
        GraphPainter painter(framebuffer ? GraphPainter::Target::Framebuffer
                                         : GraphPainter::Target::Image);
        painter.state.min = 0;
        painter.state.max = max;
        painter.state.vertical = vertical;
        QCOMPARE(painter.mapXY(point, 400, 200), mapped);
    }

    void polarMapping()
    {
        GraphPainter painter(GraphPainter::Target::Image);
        painter.state.polar = true;
        const QPointF east = painter.mapXY(QPointF(50, 0), 200, 200);
        QCOMPARE(east, QPointF(150, 100));
        const QPointF north = painter.mapXY(QPointF(50, 90), 200, 200);
        QVERIFY(std::abs(north.x() - 100) < 1e-9 && std::abs(north.y() - 50) < 1e-9);
    }

    void rangeSkipsTheFirstPointOfAGroup()
    {
        GraphPainter painter(GraphPainter::Target::Image);
        painter.state = fixedAxis(0, 100);
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        const auto [high, low]
            = painter.paintLine(&p, { { -1, 90 }, { 0, 20 } }, false, false, 100, 100);
        QCOMPARE(high, 20.0);
        QCOMPARE(low, 20.0);
        const auto [none, nothing] = painter.paintLine(&p, {}, false, false, 100, 100);
        QCOMPARE(none, -kInfinity);
        QCOMPARE(nothing, kInfinity);
    }

    // A trace at 80 on an axis 0 to 100, 200 by 100 pixels: the image puts it 20 pixels
    // from the top and fills below it; the framebuffer draws it 80 pixels down and fills
    // above, which the upside-down framebuffer shows the same way round. A fill outlines
    // the trace in the fill colour, so the probe takes the line's row away from the fill.
    void linesAndFills_data()
    {
        QTest::addColumn<bool>("framebuffer");
        QTest::addColumn<int>("drawMode");
        QTest::addColumn<int>("lineRow");
        QTest::addColumn<int>("filledRow");
        QTest::addColumn<int>("emptyRow");

        QTest::newRow("image line") << false << int(CustomGraph::Line) << 19 << -1 << 60;
        QTest::newRow("image fill") << false << int(CustomGraph::LineFill) << 19 << 60 << 10;
        QTest::newRow("framebuffer line") << true << int(CustomGraph::Line) << 80 << -1 << 40;
        QTest::newRow("framebuffer fill") << true << int(CustomGraph::LineFill) << 80 << 40 << 90;
    }

    void linesAndFills()
    {
        QFETCH(bool, framebuffer);
        QFETCH(int, drawMode);
        QFETCH(int, lineRow);
        QFETCH(int, filledRow);
        QFETCH(int, emptyRow);
        GraphPainter painter(framebuffer ? GraphPainter::Target::Framebuffer
                                         : GraphPainter::Target::Image);
        painter.state = fixedAxis(0, 100);
        painter.state.drawMode = CustomGraph::DrawMode(drawMode);
        painter.state.groups = { flat(80, -1, 200) };
        const QImage image = paintOn(painter, 200, 100);
        const int x = 30; // clear of the grid lines at 50, 100 and 150
        const QColor line = image.pixelColor(x, lineRow);
        QVERIFY2(line.red() >= 120 && line.green() == 0, qPrintable(line.name(QColor::HexArgb)));
        if (drawMode == CustomGraph::Line)
            QCOMPARE(line, QColor(255, 0, 0));
        if (filledRow >= 0)
            QCOMPARE(image.pixelColor(x, filledRow), QColor(0, 0, 255));
        QCOMPARE(image.pixelColor(x, emptyRow).alpha(), 0);
        QVERIFY(image.pixelColor(50, emptyRow).alpha() > 0); // grid line
    }

    // A reading far off a fixed axis: the line runs off the picture's edge toward it.
    void valueFarOffAFixedAxis()
    {
        GraphPainter painter(GraphPainter::Target::Image);
        painter.state = fixedAxis(-50, 50);
        painter.state.drawMode = CustomGraph::LineFill;
        painter.state.groups = { { { -1, 25 }, { 100, 25 }, { 101, 1e300 }, { 200, 1e300 } } };
        const QImage image = paintOn(painter, 200, 100);
        QVERIFY(image.pixelColor(30, 24).red() > 100);
        QVERIFY(image.pixelColor(100, 10).alpha() > 0); // rising off the top
        QCOMPARE(image.pixelColor(170, 10), QColor(0, 0, 255)); // filled down to 0
        QCOMPARE(image.pixelColor(170, 80).alpha(), 0);
    }

    void splineModeDimsTheTrace()
    {
        GraphPainter painter(GraphPainter::Target::Image);
        painter.state = fixedAxis(0, 100);
        painter.state.drawMode = CustomGraph::LineSpline;
        painter.state.colorBorder = Qt::black;
        painter.state.groups = { flat(80, -1, 200) };
        painter.state.curves = { flat(40, 0, 200) };
        const QImage image = paintOn(painter, 200, 100);
        QCOMPARE(image.pixelColor(30, 20), QColor(QStringLiteral("#444444")));
        // The curve at 40, in the trace colour under the fill's outline, filled below.
        const QColor curve = image.pixelColor(30, 59);
        QVERIFY2(curve.alpha() == 255 && curve.red() == 0 && curve.blue() > 60
                     && curve.blue() < 200,
                 qPrintable(curve.name(QColor::HexArgb)));
        QCOMPARE(image.pixelColor(30, 80), QColor(0, 0, 255));
    }

    // The usual preset with data between 5 and 12: the first pass draws on the top edge
    // without value lines, auto-ranging sets the top to 30 and the picture is drawn again
    // with the labels 0, 30 and 15 (the second 0, the lower limit, overlaps the first).
    void autoRangeRepaints()
    {
        GraphPainter painter(GraphPainter::Target::Image);
        painter.state = fixedAxis(0, 0);
        painter.state.resizable = true;
        painter.state.defaultMin = 0;
        painter.state.groups = { { { -1, 5 }, { 100, 12 }, { 200, 12 } } };
        const QImage image = paintOn(painter, 200, 100);
        QCOMPARE(painter.state.max, 30);
        QCOMPARE(painter.labelBoxes.size(), 3);
        QCOMPARE(image.pixelColor(170, 60), QColor(255, 0, 0)); // 12 of 30: row 60
        QCOMPARE(image.pixelColor(170, 0).red(), 0); // nothing left of the first pass
    }

    void labelTexts_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QPointF>("end");
        QTest::addColumn<QString>("text");

        const int plain = CustomGraph::NoWrap;
        const int wrap180 = CustomGraph::Wrap180;
        const int around180 = CustomGraph::WrapContinuous180;
        const int around360 = CustomGraph::WrapContinuous360;
        const QPointF middle(100, 50);
        QTest::newRow("plain") << plain << false << qint64(-45) << middle << "-45";
        QTest::newRow("wrap 180: magnitude") << wrap180 << false << qint64(-45) << middle << "45";
        QTest::newRow("wrap 180: past a turn")
            << wrap180 << false << qint64(-400) << middle << "40";
        QTest::newRow("around 180: -180") << around180 << false << qint64(-180) << middle << "180";
        QTest::newRow("around 180: -90") << around180 << false << qint64(-90) << middle << "90";
        QTest::newRow("around 180: 0") << around180 << false << qint64(0) << middle << "0";
        QTest::newRow("around 360: 90") << around360 << false << qint64(90) << middle << "90";
        QTest::newRow("around 360: -30") << around360 << false << qint64(-30) << middle << "330";
        QTest::newRow("around 360: north mid-axis")
            << around360 << false << qint64(360) << middle << "0";
        QTest::newRow("around 360: north at an edge")
            << around360 << false << qint64(360) << QPointF(100, 5) << "360";
        QTest::newRow("around 360: 0 at an edge")
            << around360 << false << qint64(0) << QPointF(100, 95) << "0";
        QTest::newRow("around 360: upright north")
            << around360 << true << qint64(360) << middle << "360 0  ";
    }

    void labelTexts()
    {
        QFETCH(int, mode);
        QFETCH(bool, vertical);
        QFETCH(qint64, value);
        QFETCH(QPointF, end);
        QFETCH(QString, text);
        GraphPainter painter(GraphPainter::Target::Image);
        painter.state.wrapMode = CustomGraph::WrapMode(mode);
        painter.state.vertical = vertical;
        QCOMPARE(painter.labelText(value, end, 200, 100), text);
    }

    // Captions over a graph on a fixed axis -45 to 45 (labels 0, 45 and 45): the labels
    // keep clear of them, as the item shows the picture. An upright graph's labels move
    // as one row past the captions at its oldest end (the top of the 32-bit board's
    // picture; the 64-bit board shows that end at the bottom), or where no row fits
    // there, only those between the captions stay; a level graph's label that has no
    // room beside a caption is left out.
    void labelsKeepClearOfCaptions_data()
    {
        QTest::addColumn<bool>("framebuffer");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<QRectF>>("captions");
        QTest::addColumn<int>("labels");

        const QSize upright(200, 150);
        const QList<QRectF> top = { QRectF(3, 3, 50, 20), QRectF(147, 3, 50, 20) };
        const QList<QRectF> bothEnds = { QRectF(0, 0, 200, 20), QRectF(0, 130, 200, 20) };
        const QList<QRectF> cramped = { QRectF(0, 0, 200, 70), QRectF(0, 80, 200, 70) };
        // 60 wide: the value caption at the top right leaves the top label no room.
        const QSize narrow(60, 150);
        const QList<QRectF> right = { QRectF(10, 3, 47, 20), QRectF(30, 127, 27, 20) };
        for (const bool framebuffer : { false, true }) {
            const QByteArray board = framebuffer ? "framebuffer: " : "image: ";
            QTest::newRow(board + "upright, captions at the top")
                << framebuffer << true << upright << top << 3;
            QTest::newRow(board + "upright, captions at both ends")
                << framebuffer << true << upright << bothEnds << 3;
            QTest::newRow(board + "upright, no room for a row")
                << framebuffer << true << upright << cramped << 0;
            QTest::newRow(board + "upright, short: the label between the captions")
                << framebuffer << true << QSize(200, 30) << top << 1;
            QTest::newRow(board + "level, narrow") << framebuffer << false << narrow << right << 2;
        }
    }

    void labelsKeepClearOfCaptions()
    {
        QFETCH(bool, framebuffer);
        QFETCH(bool, vertical);
        QFETCH(QSize, size);
        QFETCH(QList<QRectF>, captions);
        QFETCH(int, labels);
        GraphPainter painter(framebuffer ? GraphPainter::Target::Framebuffer
                                         : GraphPainter::Target::Image);
        painter.state = fixedAxis(-45, 45);
        painter.state.wrapMode = CustomGraph::Wrap180;
        painter.state.vertical = vertical;
        painter.state.keepClear = captions;
        QImage image = paintOn(painter, size.width(), size.height());
        if (framebuffer)
            image = image.mirrored();

        QCOMPARE(painter.labelBoxes.size(), labels);
        for (const QRectF &drawn : std::as_const(painter.labelBoxes)) {
            const QRectF box = painter.shown(drawn, size.height());
            for (const QRectF &caption : captions)
                QVERIFY2(!box.intersects(caption), qPrintable(describe(box, caption)));
            // An upright graph's labels stay on one row.
            if (vertical)
                QCOMPARE(drawn.y(), painter.labelBoxes.first().y());
        }
        // What is drawn: the labels' white shows in the picture, never under a caption.
        const LabelInk ink = labelInk(image, captions);
        QVERIFY2(ink.inBox.isEmpty(), qPrintable(ink.inBox));
        QCOMPARE(ink.pixels > 0, labels > 0);
    }

    // A continuous heading graph centred on 100 with the axis -45 to 45: only the value
    // lines 60, 90 and 120 fall inside it, each with its label.
    void continuousValueLines()
    {
        GraphPainter painter(GraphPainter::Target::Image);
        painter.state = fixedAxis(-45, 45);
        painter.state.resizable = true;
        painter.state.wrapMode = CustomGraph::WrapContinuous360;
        painter.state.centre = 100;
        QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        painter.paintAxis(&p, 300, 200);
        p.end();
        QCOMPARE(painter.labelBoxes.size(), 3);
        // 90 lies 10 below the centre: a line at row (1 - 35/90) * 200.
        const int row = int((1 - 35.0 / 90) * 200);
        QVERIFY(image.pixelColor(250, row).blue() > 0 || image.pixelColor(250, row + 1).blue() > 0);
    }
};

QTEST_MAIN(TestGraphPainter)
#include "tst_graphpainter.moc"
