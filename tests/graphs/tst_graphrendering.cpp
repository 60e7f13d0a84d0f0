// The graph item drawn by the board's own back end in a real window: OpenGL through a
// framebuffer on the 64-bit variant (run under an X server), the software scene graph
// on the 32-bit variant. Pixel probes of the window show the trace, its fill and the
// limits that auto-ranging found coming back to the item.

#include "Variant.h"
#include "graphs/CustomGraph.h"
#include "tests/support/LabelInk.h"
#include "tests/support/TimeScale.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace {

QJsonArray steady(double value)
{
    QJsonArray points;
    for (int x = 0; x < 800; ++x)
        points.append(QJsonObject { { "x", x }, { "y", value } });
    return points;
}

} // namespace

class TestGraphRendering : public QObject
{
    Q_OBJECT

    std::unique_ptr<QQuickWindow> window;
    CustomGraph *graph = nullptr;

    QImage frame()
    {
        // Property changes repaint through a queued update: let it run first.
        QCoreApplication::processEvents();
        return window->grabWindow();
    }

private slots:
    void initTestCase()
    {
#if ZELVO_GRAPH_OPENGL
        // The offscreen platform has no OpenGL: the test runs again under an X server.
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("the OpenGL back end needs a platform with OpenGL (tst_graphrendering_opengl)");
#endif
    }

    void init()
    {
        window = std::make_unique<QQuickWindow>();
        window->resize(400, 200);
        window->setColor(Qt::black);
        graph = new CustomGraph(window->contentItem());
        graph->setSize(QSizeF(400, 200));
        graph->setPeriod(300);
        graph->setColor(QColor(0, 0, 255));
        graph->setColorBorder(QColor(255, 0, 0));
        graph->setColorText(Qt::white);
        window->show();
        // Under an X server, a process of its own.
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), scaledMs(5000)));
    }

    void cleanup()
    {
        window.reset();
    }

    void traceAndFill_data()
    {
        QTest::addColumn<int>("drawMode");
        QTest::addColumn<int>("filledRow");

        QTest::newRow("line") << int(CustomGraph::Line) << -1;
        QTest::newRow("fill") << int(CustomGraph::LineFill) << 120;
    }

    // A steady 80 on a fixed axis 0 to 100, 200 pixels high: the trace 40 pixels from the
    // top on both boards, the fill below it.
    void traceAndFill()
    {
        QFETCH(int, drawMode);
        QFETCH(int, filledRow);
        graph->setResizable(false);
        graph->setMax(100);
        graph->setDrawMode(CustomGraph::DrawMode(drawMode));
        graph->setData(steady(80));
        const QImage image = frame();
        const int x = 70; // clear of the grid lines
        const QColor line = image.pixelColor(x, 39);
        QVERIFY2(line.red() > 120 && line.green() < 30, qPrintable(line.name()));
        QCOMPARE(image.pixelColor(x, 10), QColor(Qt::black));
        if (filledRow >= 0) {
            QCOMPARE(image.pixelColor(x, filledRow), QColor(0, 0, 255));
        } else {
            QCOMPARE(image.pixelColor(x, 120), QColor(Qt::black));
        }
    }

    // Upright: the older half of the history at 20, the newer at 80, on an axis 0 to
    // 100 across the 400-pixel width. The 64-bit board shows the newest point at the top
    // and larger values to the right; the 32-bit board the newest at the bottom and
    // larger values to the left.
    void uprightGraph()
    {
        graph->setResizable(false);
        graph->setMax(100);
        graph->setVertical(true);
        QJsonArray points;
        for (int x = 0; x < 800; ++x)
            points.append(QJsonObject { { "x", x }, { "y", x < 400 ? 20 : 80 } });
        graph->setData(points);
        const QImage image = frame();
#if ZELVO_GRAPH_OPENGL
        const int newestRow = 40;
        const int oldestRow = 160;
        const int newX = 320;
        const int oldX = 80;
#else
        const int newestRow = 160;
        const int oldestRow = 40;
        const int newX = 80;
        const int oldX = 320;
#endif
        for (const auto &[x, y] :
             { std::pair { newX, newestRow }, std::pair { oldX, oldestRow } }) {
            const QColor line = image.pixelColor(x - 1, y);
            QVERIFY2(line.red() > 120 && line.green() < 30,
                     qPrintable(QStringLiteral("%1,%2: %3").arg(x).arg(y).arg(line.name())));
        }
        QCOMPARE(image.pixelColor(oldX - 1, newestRow), QColor(Qt::black));
    }

    // An upright graph with boxes to keep clear across both ends: each board moves its
    // labels past the box at the end where it shows them (the top on the 32-bit board,
    // the bottom on the 64-bit one), and no label's white lies under either box.
    void labelsKeepClear()
    {
        graph->setResizable(false);
        graph->setMax(45);
        graph->setMin(-45);
        graph->setVertical(true);
        const QList<QRectF> boxes = { QRectF(0, 0, 400, 30), QRectF(0, 170, 400, 30) };
        graph->setKeepClear(boxes);
        const QImage image = frame();
        const LabelInk ink = labelInk(image, boxes);
        QVERIFY2(ink.inBox.isEmpty(), qPrintable(ink.inBox));
        QVERIFY(ink.pixels > 0);
    }

    // The usual preset (top from the data, bottom fixed at 0) with a steady 12: the
    // picture shows the trace on the axis 0 to 30, and the item learns the new top.
    void autoRangeReachesTheItem()
    {
        graph->setDefaultMin(0);
        graph->setData(steady(12));
        const QImage image = frame();
        const QColor line = image.pixelColor(70, 119); // 12 of 30, 200 pixels high
        QVERIFY2(line.red() > 120 && line.green() < 30, qPrintable(line.name()));
        // The painted limits come back at the next synchronisation with the item.
        graph->append(12);
        graph->handleTimer();
        frame();
        QTRY_COMPARE(graph->max(), 30);
        QCOMPARE(graph->min(), 0);
    }

    // A limit set while a paint was on its way wins over what that paint found.
    void presetWinsOverAnOlderAutoRange()
    {
        graph->setDefaultMin(0);
        graph->setData(steady(12));
        frame();
        graph->setDefaultMax(50);
        frame();
        QCOMPARE(graph->max(), 50);
    }
};

QTEST_MAIN(TestGraphRendering)
#include "tst_graphrendering.moc"
