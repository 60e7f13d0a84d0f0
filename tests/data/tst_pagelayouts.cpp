/*
 * Checks how DataStore orders layout rectangles with sortByAngle, applies a layout to a page with
 * SetPageLayout, and grows or shrinks a page with SetCellCount. Rectangles are text of the form "x
 * y spanX spanY", and rectangleOf rebuilds that text from a cell so results can be compared with
 * layout strings. Each test writes a configuration into a fresh StoreSandbox, builds a DataStore
 * over it, and reads the outcome back through GetCellDefinitions, the saved configuration, or the
 * ConfigUpdate and MOBPageUpdate signals.
 */
#include "data/DataStore.h"
#include "tests/support/StoreSandbox.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

namespace {

// Unlike the page editing helper, pos is required here. channelnumber and pos overwrite any such
// keys already in extra.
QJsonObject cell(int channel, const QString &pos, QJsonObject extra = {})
{
    extra["channelnumber"] = channel;
    extra["pos"] = pos;
    return extra;
}

// Uses the field order of pos text, so a cell at x 0, y 6, spanning 12 by 6 gives "0 6 12 6".
QString rectangleOf(const Backend::Cell &c)
{
    return QStringLiteral("%1 %2 %3 %4").arg(c.x).arg(c.y).arg(c.spanX).arg(c.spanY);
}

// Every layout the menu offers, portrait and landscape; each is already in the order
// the store hands rectangles to cells.
const QStringList kMenuLayouts = {
    "0 0 12 12",
    "0 0 12 6,0 6 12 6",
    "0 0 12 8,0 8 12 4",
    "0 0 6 12,6 0 6 12",
    "0 0 12 9,0 9 12 3",
    "0 0 12 11,0 11 12 1",
    "0 0 9 12,9 0 3 12",
    "0 0 12 4,0 8 12 4,0 4 12 4",
    "0 0 6 6,0 6 12 6,6 0 6 6",
    "0 0 12 6,0 6 12 3,0 9 12 3",
    "0 0 12 6,0 6 6 6,6 6 6 6",
    "0 0 12 3,0 3 12 3,0 6 12 6",
    "0 0 7 12,7 6 5 6,7 0 5 6",
    "0 0 12 3,0 9 12 3,0 3 12 6",
    "0 0 5 6,0 6 5 6,5 0 7 12",
    "0 0 12 3,0 3 12 3,0 6 12 3,0 9 12 3",
    "0 0 6 6,0 6 6 6,6 6 6 6,6 0 6 6",
    "0 0 12 6,0 10 12 2,0 8 12 2,0 6 12 2",
    "0 0 7 12,7 8 5 4,7 4 5 4,7 0 5 4",
    "0 0 12 7,0 7 6 2,0 9 12 3,6 7 6 2",
    "0 0 5 4,0 4 5 4,0 8 5 4,5 0 7 12",
    "0 0 3 12,3 0 3 12,6 0 3 12,9 0 3 12",
    "0 0 12 6,0 6 6 3,0 9 6 3,6 9 6 3,6 6 6 3",
    "0 0 5 4,0 4 5 4,0 8 5 4,5 6 7 6,5 0 7 6",
    "0 0 12 3,0 3 12 3,0 9 6 3,0 6 12 3,6 9 6 3",
    "0 0 7 6,0 6 7 6,7 8 5 4,7 4 5 4,7 0 5 4",
    "0 0 12 8,0 8 6 2,0 10 6 2,6 10 6 2,6 8 6 2",
    "0 0 6 7,0 7 4 5,4 7 4 5,8 7 4 5,6 0 6 7",
    "0 0 6 3,0 9 6 3,6 9 6 3,0 3 12 6,6 0 6 3",
    "0 0 4 5,0 5 6 7,6 5 6 7,8 0 4 5,4 0 4 5",
    "0 0 12 3,0 3 12 1,0 4 12 3,0 7 12 1,0 8 12 4",
    "0 0 12 2,0 2 12 2,0 4 12 2,0 6 12 2,0 8 12 2,0 10 12 2",
    "0 0 4 6,0 6 4 6,4 6 4 6,8 6 4 6,8 0 4 6,4 0 4 6",
    "0 0 6 4,0 4 6 4,0 8 6 4,6 8 6 4,6 4 6 4,6 0 6 4",
    "0 0 2 12,2 0 2 12,4 0 2 12,6 0 2 12,8 0 2 12,10 0 2 12",
    "0 0 12 3,0 3 6 3,0 6 6 3,0 9 6 3,6 9 6 3,6 6 6 3,6 3 6 3",
    "0 0 7 4,0 4 7 4,0 8 7 4,7 9 5 3,7 6 5 3,7 3 5 3,7 0 5 3",
    "0 0 6 3,0 3 6 3,0 6 6 3,0 9 6 3,6 9 6 3,6 6 6 3,6 3 6 3,6 0 6 3",
    "0 0 6 2,0 2 6 2,0 4 6 2,0 6 6 2,0 8 12 4,6 6 6 2,6 4 6 2,6 2 6 2,6 0 6 2",
    "0 0 4 4,0 4 4 4,0 8 4 4,4 8 4 4,8 8 4 4,4 4 4 4,8 4 4 4,8 0 4 4,4 0 4 4",
};

} // namespace

class TestPageLayouts : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_sandbox = std::make_unique<StoreSandbox>(); }
    void cleanup()
    {
        m_store.reset();
        m_sandbox.reset();
    }

    // Each menu layout is already in angle order, so sorting it must return the same list.
    void menuLayoutsAreInAngleOrder()
    {
        start(StoreSandbox::minimalConfig({ StoreSandbox::page({}) }));
        for (const QString &layout : kMenuLayouts) {
            const QStringList rectangles = layout.split(',');
            QCOMPARE(m_store->sortByAngle(rectangles), rectangles);
        }
    }

    // Each row gives input rectangles and the order sortByAngle should return. Text with a leading
    // space, only three numbers, or a doubled space is expected to be dropped, and an input with
    // nothing valid gives an empty list.
    void angleOrder_data()
    {
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QStringList>("ordered");
        QTest::newRow("quadrants") << QStringList { "6 0 6 6", "0 0 6 6", "6 6 6 6", "0 6 6 6" }
                                   << QStringList { "0 0 6 6", "0 6 6 6", "6 6 6 6", "6 0 6 6" };
        QTest::newRow("bands") << QStringList { "0 0 12 4", "0 8 12 4", "0 4 12 4" }
                               << QStringList { "0 0 12 4", "0 8 12 4", "0 4 12 4" };
        QTest::newRow("nothing at the corner") << QStringList { "6 6 6 6", "1 1 5 5", "6 0 6 6" }
                                               << QStringList { "1 1 5 5", "6 6 6 6", "6 0 6 6" };
        QTest::newRow("malformed texts dropped")
            << QStringList { " 0 0 6 6", "0 6 6", "0 0 12 6", "0 6 12 x", "0  6 12 6" }
            << QStringList { "0 0 12 6", "0 6 12 x" };
        QTest::newRow("same centre keeps input order")
            << QStringList { "2 2 8 8", "0 0 12 12", "4 4 4 4" }
            << QStringList { "0 0 12 12", "4 4 4 4", "2 2 8 8" };
        QTest::newRow("nothing valid") << QStringList { "", "1 2 3" } << QStringList {};
    }
    void angleOrder()
    {
        QFETCH(QStringList, input);
        QFETCH(QStringList, ordered);
        // sortByAngle needs only a store, so the page is left empty.
        start(StoreSandbox::minimalConfig({ StoreSandbox::page({}) }));
        QCOMPARE(m_store->sortByAngle(input), ordered);
    }

    // The second cell carries a rule and a green font colour, so the test can tell whether they
    // stay with that cell after the move.
    void layoutKeepsCellsAndMovesThem()
    {
        const QJsonObject second
            = cell(109, "0 0 12 6",
                   { { "rules", QJsonArray { QJsonObject { { "value", 4 } } } },
                     { "fontcolour", "#00ff00" } });
        start(
            StoreSandbox::minimalConfig({ StoreSandbox::page({ cell(65, "0 6 12 6"), second }) }));
        QSignalSpy cells(m_store.get(), &DataStore::ConfigUpdate);
        // The layout text lists 0 6 first, yet cell 0 (channel 65) is expected at 0 0 12 6 and
        // cell 1 at 0 6 12 6. So rectangles go to cells in angle order, not text order, and each
        // cell keeps its channel, rules and colours.
        m_store->SetPageLayout(0, "0 6 12 6,0 0 12 6");

        const QList<Backend::Cell> shown = cells.last().at(0).value<QList<Backend::Cell>>();
        QCOMPARE(shown[0].channel, QVariantList { 65 });
        QCOMPARE(rectangleOf(shown[0]), QStringLiteral("0 0 12 6"));
        QCOMPARE(rectangleOf(shown[1]), QStringLiteral("0 6 12 6"));
        QCOMPARE(shown[1].rules.size(), 1);
        QCOMPARE(shown[1].colourData, QColor(Qt::green));
        QCOMPARE(m_store->GetCellDefinitions(0).size(), 2);
        // The new rectangle is also saved as the field's pos.
        QCOMPARE(
            m_sandbox->readConfig()["pagedefinitions"][0]["fielddefinitions"][0]["pos"].toString(),
            QStringLiteral("0 0 12 6"));
    }

    // A rectangle dropped from the layout leaves the cell that would have had it where it was.
    void layoutShorterThanThePage()
    {
        start(StoreSandbox::minimalConfig(
            { StoreSandbox::page({ cell(65, "0 0 6 12"), cell(66, "6 0 6 12") }) }));
        // After the comma comes " 0 6 12 6" with a leading space, which angleOrder's rows show is
        // dropped. Only one rectangle is left, so cell 0 moves and cell 1 stays at 6 0 6 12.
        m_store->SetPageLayout(0, "0 0 12 6, 0 6 12 6");
        const QList<Backend::Cell> cells = m_store->GetCellDefinitions(0);
        QCOMPARE(rectangleOf(cells[0]), QStringLiteral("0 0 12 6"));
        QCOMPARE(rectangleOf(cells[1]), QStringLiteral("6 0 6 12"));
    }

    void manOverboardPageAnnouncesItself()
    {
        QJsonObject config = StoreSandbox::minimalConfig(
            { StoreSandbox::page({ cell(65, "0 0 12 12") }) },
            StoreSandbox::page({ cell(212, "0 0 12 6"), cell(213, "0 6 12 6") }));
        // With showmob set, the layout below applies to the man-overboard page (page -1).
        config["showmob"] = true;
        start(config);
        QSignalSpy cells(m_store.get(), &DataStore::ConfigUpdate);
        QSignalSpy mob(m_store.get(), &DataStore::MOBPageUpdate);
        // Laying out page -1 emits one MOBPageUpdate, with true as its first argument here and the
        // cells second, and no ConfigUpdate.
        m_store->SetPageLayout(-1, "0 0 6 12,6 0 6 12");
        QCOMPARE(cells.count(), 0);
        QCOMPARE(mob.count(), 1);
        QCOMPARE(mob.at(0).at(0).toBool(), true);
        QCOMPARE(rectangleOf(mob.at(0).at(1).value<QList<Backend::Cell>>()[1]),
                 QStringLiteral("6 0 6 12"));
    }

    void nightLayoutDropsNightRectangles()
    {
        QJsonObject config = StoreSandbox::minimalConfig({ StoreSandbox::page(
            { cell(65, "0 0 12 6",
                   { { "nightmode",
                       QJsonObject { { "pos", "0 0 12 12" }, { "fontcolour", "red" } } } }),
              cell(66, "0 6 12 6") }) });
        // Night mode level 0 makes night mode active as soon as the store starts, as the next
        // check confirms.
        config["nightmodelevel"] = 0;
        start(config);
        QVERIFY(m_store->IsNightModeActive());
        QSignalSpy cells(m_store.get(), &DataStore::ConfigUpdate);
        // Cell 0 has its own night rectangle. Applying a layout moves the shown cell to the new
        // rectangle and removes pos from its saved nightmode, leaving only the colour, written as
        // hex.
        m_store->SetPageLayout(0, "0 0 6 12,6 0 6 12");

        const QList<Backend::Cell> shown = cells.last().at(0).value<QList<Backend::Cell>>();
        QCOMPARE(shown[0].colourData, QColor(Qt::red));
        QCOMPARE(rectangleOf(shown[0]), QStringLiteral("0 0 6 12"));
        const QJsonObject night
            = QJsonValue(
                  m_sandbox->readConfig())["pagedefinitions"][0]["fielddefinitions"][0]["nightmode"]
                  .toObject();
        QCOMPARE(night, (QJsonObject { { "fontcolour", "#ff0000" } }));
    }

    // Columns: cells at start, requested count, layout, and the rectangles expected afterwards. In
    // "more cells" the two cells grow to four: the two added cells take the layout's last two
    // rectangles, and the kept cells move to the first two. When the count equals the current one,
    // the layout is ignored and the cells keep their own rectangles. A negative count leaves no
    // cells.
    void cellCount_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("rectangles");
        QTest::newRow("fewer cells") << 5 << 3 << "0 0 12 4,0 8 12 4,0 4 12 4"
                                     << QStringList { "0 0 12 4", "0 8 12 4", "0 4 12 4" };
        QTest::newRow("more cells") << 2 << 4 << "0 0 6 6,0 6 6 6,6 6 6 6,6 0 6 6"
                                    << QStringList { "0 0 6 6", "0 6 6 6", "6 6 6 6", "6 0 6 6" };
        QTest::newRow("same count keeps rectangles")
            << 2 << 2 << "0 0 6 12,6 0 6 12" << QStringList { "0 0 12 1", "0 1 12 1" };
        QTest::newRow("negative count empties the page") << 2 << -3 << "" << QStringList {};
    }
    void cellCount()
    {
        QFETCH(int, before);
        QFETCH(int, count);
        QFETCH(QString, layout);
        QFETCH(QStringList, rectangles);
        // Cell i gets channel 60 + i, row i of the grid, and a rule whose value is i, so kept
        // cells can be identified after resizing. All cells share the same colours.
        QJsonArray fields;
        for (int i = 0; i < before; ++i)
            fields << cell(60 + i, QStringLiteral("0 %1 12 1").arg(i),
                           { { "backgroundcolour", "#102030" },
                             { "fontcolour", "#405060" },
                             { "rules", QJsonArray { QJsonObject { { "value", i } } } } });
        start(StoreSandbox::minimalConfig({ StoreSandbox::page(fields) }));
        QSignalSpy cells(m_store.get(), &DataStore::ConfigUpdate);

        m_store->SetCellCount(0, count, layout);

        const QList<Backend::Cell> page = m_store->GetCellDefinitions(0);
        QCOMPARE(page.size(), rectangles.size());
        QCOMPARE(m_store->GetCellCount(0), int(rectangles.size()));
        // Each SetCellCount call emits exactly one ConfigUpdate.
        QCOMPARE(cells.count(), 1);
        for (int i = 0; i < page.size(); ++i) {
            QCOMPARE(rectangleOf(page[i]), rectangles[i]);
            QCOMPARE(page[i].colourBackground, QColor("#102030"));
            QCOMPARE(page[i].colourData, QColor("#405060"));
            if (i < before) {
                QCOMPARE(page[i].channel, QVariantList { 60 + i });
                QCOMPARE(page[i].rules.first().value, double(i));
            } else {
                QCOMPARE(page[i].channel, QVariantList { -1 });
                QCOMPARE(page[i].type, Backend::TEXT);
                QVERIFY(page[i].rules.isEmpty());
                QCOMPARE(page[i].heading, QStringLiteral("Select Channel"));
            }
        }
    }

    // On a page with no cells, the added cell has no colours to take from the page, and it is
    // expected to get black text on white.
    void growingAPageWithoutCells()
    {
        start(StoreSandbox::minimalConfig({ StoreSandbox::page({}) }));
        m_store->SetCellCount(0, 1, "0 0 12 12");
        const Backend::Cell added = m_store->GetCellDefinitions(0).first();
        QCOMPARE(added.colourBackground, QColor(Qt::white));
        QCOMPARE(added.colourData, QColor(Qt::black));
        QCOMPARE(rectangleOf(added), QStringLiteral("0 0 12 12"));
    }

    // Cell 2's pos has only three numbers. GetCellCount still reports the 3 stored fields, while
    // GetCellDefinitions yields 2 cells. Page 1, which doesn't exist, and page -1 both count 0.
    void storedCountNotCellsYielded()
    {
        start(StoreSandbox::minimalConfig({ StoreSandbox::page(
            { cell(1, "0 0 12 4"), cell(2, "0 4 12"), cell(3, "0 8 12 4") }) }));
        QCOMPARE(m_store->GetCellCount(0), 3);
        QCOMPARE(m_store->GetCellDefinitions(0).size(), 2);
        QCOMPARE(m_store->GetCellCount(1), 0);
        QCOMPARE(m_store->GetCellCount(-1), 0);
    }

private:
    // The configuration and an empty titles list are written before the store is constructed, so
    // the new DataStore finds both.
    void start(const QJsonObject &config)
    {
        m_sandbox->writeConfig(config);
        m_sandbox->writeTitles({});
        m_store = std::make_unique<DataStore>();
    }

    std::unique_ptr<StoreSandbox> m_sandbox;
    std::unique_ptr<DataStore> m_store;
};

QTEST_GUILESS_MAIN(TestPageLayouts)
#include "tst_pagelayouts.moc"
