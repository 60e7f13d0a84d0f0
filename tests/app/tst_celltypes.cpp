/*
 * Checks the default values of the backend's cell, cell-data and rule types. Also pins the numbers
 * of a few State keys and one button constant, and checks that a list of cells survives a queued
 * connection made from SIGNAL and SLOT signature strings. CellSender and CellReceiver exist only
 * for that last case: the sender's signal carries the list, and the receiver's slot stores it in
 * received for the test to read back.
 */
#include "app/Backend.h"

#include <QMetaEnum>
#include <QTest>

// Carries cells through a queued connection made from signature texts, as start-up does.
class CellSender : public QObject
{
    Q_OBJECT
signals:
    void ConfigUpdate(QList<Backend::Cell> cells);
};

class CellReceiver : public QObject
{
    Q_OBJECT
public slots:
    // Replaces any earlier list, so the test sees only the latest delivery.
    void populateGrid(QList<Backend::Cell> cells) { received = cells; }

public:
    // Stays empty until the event loop delivers the queued call.
    QList<Backend::Cell> received;
};

class TestCellTypes : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        const Backend::Cell cell;
        QCOMPARE(cell.index, -1);
        QVERIFY(cell.channel.isEmpty());
        QCOMPARE(cell.type, Backend::TEXT);
        QCOMPARE(cell.heading, QStringLiteral("Select Channel"));
        QCOMPARE(cell.dataString, QStringLiteral(" OFF"));
        QCOMPARE(cell.colourBorder, QColor(Qt::black));
        QCOMPARE(cell.colourBackground, QColor(Qt::white));
        QCOMPARE(cell.colourMisc, QColor(Qt::black));
        QCOMPARE(cell.graphperiod, PERIOD_5MIN);
        QCOMPARE(cell.analogueOverride, Backend::NONE);
        QCOMPARE(cell.max, 100.0);
        QCOMPARE(cell.min, 0.0);
        QCOMPARE(cell.spanX, 0);

        const Backend::CellData data;
        QCOMPARE(data.channel, -1);
        QCOMPARE(data.dataString, QStringLiteral(" OFF"));

        const Backend::Rule rule;
        QCOMPARE(rule.condition, Backend::EQUAL);
        QCOMPARE(rule.colourBackground, QColor(Qt::white));
        QCOMPARE(rule.colourData, QColor(Qt::black));
    }

    // Fails if the State enum is reordered or a key is renamed: DATA must stay 0,
    // MENU_CELL_PREVIEW 4 and TEST 9. BUTTON_WHITE must equal the character code of 'W'.
    void statesAreStableForTheViews()
    {
        const QMetaEnum states = QMetaEnum::fromType<Backend::State>();
        QCOMPARE(states.keyToValue("DATA"), 0);
        QCOMPARE(states.keyToValue("MENU_CELL_PREVIEW"), 4);
        QCOMPARE(states.keyToValue("TEST"), 9);
        QCOMPARE(int(BUTTON_WHITE), int('W'));
    }

    void cellsTravelQueuedByName()
    {
        // Must run before the connection is used, because a queued connection copies its argument
        // through the meta-type named in the signature string.
        Backend::registerMetaTypes();
        CellSender sender;
        CellReceiver receiver;
        QVERIFY(connect(&sender, SIGNAL(ConfigUpdate(QList<Backend::Cell>)), &receiver,
                        SLOT(populateGrid(QList<Backend::Cell>)), Qt::QueuedConnection));
        Backend::Cell cell;
        cell.index = 3;
        cell.heading = QStringLiteral("Depth");
        emit sender.ConfigUpdate({ cell });
        // On a queued connection, emit returns before the slot runs, so nothing has arrived yet;
        // QTRY_COMPARE then spins the event loop until the one cell is delivered.
        QVERIFY(receiver.received.isEmpty());
        QTRY_COMPARE(receiver.received.size(), 1);
        QCOMPARE(receiver.received.at(0).heading, QStringLiteral("Depth"));
    }
};

QTEST_GUILESS_MAIN(TestCellTypes)
#include "tst_celltypes.moc"
