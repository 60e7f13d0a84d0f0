// The history file "graphdata.dat": its bytes, the save every 756 s (only once the
// saved history has been loaded, and never over the old file when it fails), the load
// at the first network time with the time the display was off left as a gap, and
// damaged files, which load as an empty history with a warning.

#include "graphs/GraphDataStore.h"
#include "graphs/GraphHistoryFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/HistoryRig.h"
#include "tests/support/LogCapture.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <functional>

namespace {

constexpr qint64 kSavedAt = 1'700'000'000'000;
constexpr qint64 kSaveInterval = 756000;
constexpr qint64 kHour = 3600000;

// count samples of {1: 1.0} in every span.
GraphHistoryFile::Spans spansOf(int count)
{
    GraphSample sample;
    sample.append(1, 1.0);
    GraphHistoryFile::Spans spans;
    for (QList<GraphSample> &samples : spans)
        samples = QList<GraphSample>(count, sample);
    return spans;
}

QByteArray be32(quint32 v)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(v, bytes.data());
    return bytes;
}

// Marker and epoch of a valid file.
QByteArray header()
{
    return GraphHistoryFile::write(kSavedAt, {}).left(9);
}

int countNaN(const QList<double> &values)
{
    return int(std::count_if(values.begin(), values.end(), [](double v) { return std::isnan(v); }));
}

void runUntilSave(HistoryRig &rig)
{
    for (qint64 t = 0; t < kSaveInterval; t += HistoryRig::cTick) {
        rig.feed(1, double(t % 7000) / 100);
        rig.feed(81, double(t % 360) - 180);
        rig.timers.advance(HistoryRig::cTick);
    }
}

// A working time source: it sends the network time every second, networkTime of the
// fake timers' time.
void sendTimeEverySecond(HistoryRig &rig, QObject *owner, std::function<qint64(qint64)> networkTime)
{
    SingleShotTimer *timer = SingleShotTimer::create(owner);
    timer->setRepeating(true);
    timer->setInterval(1000);
    QObject::connect(timer, &SingleShotTimer::timeout, owner,
                     [&rig, networkTime = std::move(networkTime)] {
                         rig.store.UpdateTimestampEpoch(networkTime(rig.timers.now()));
                     });
    timer->start();
}

std::optional<GraphHistoryFile::Content> savedFile(const HistoryRig &rig)
{
    QString error;
    auto content = GraphHistoryFile::read(rig.sandbox.home.read(GraphDataStore::cFileName), &error);
    if (!content)
        qWarning().noquote() << "graphdata.dat unreadable:" << error;
    return content;
}

} // namespace

class TestGraphHistoryFile : public QObject
{
    Q_OBJECT

private slots:
    void bytesOfASmallHistory()
    {
        GraphHistoryFile::Spans spans;
        GraphSample sample;
        sample.append(1, 2.5);
        sample.append(73, -1);
        spans[0] = { sample, GraphSample() };
        const QByteArray expected = QByteArray::fromHex("00" // marker
                                                        "0102030405060708" // epoch
                                                        "00000002" // 5-minute span: two samples
                                                        "00000002" //   two entries
                                                        "00000001"
                                                        "4004000000000000" // 1: 2.5
                                                        "00000049"
                                                        "bff0000000000000" // 73: -1
                                                        "00000000" //   empty sample
                                                        "00000000"
                                                        "00000000"
                                                        "00000000"
                                                        "00000000"
                                                        "00000000");
        QCOMPARE(GraphHistoryFile::write(0x0102030405060708, spans).toHex(), expected.toHex());
    }

    void savedHistoryComesBackAfterRestart()
    {
        HistoryRig rig;
        rig.store.UpdateTimestampEpoch(kSavedAt);
        rig.graphs->loadOldData(kSavedAt); // no file yet
        // Up to 1 ms before the save: at 756 s the week span closes its first sample and
        // the history is saved before the shorter spans' timers of that moment fire.
        for (qint64 t = HistoryRig::cTick; t < kSaveInterval; t += HistoryRig::cTick) {
            rig.feed(1, double(t % 7000) / 100);
            rig.feed(81, double(t % 360) - 180);
            rig.timers.advance(HistoryRig::cTick);
        }
        rig.timers.advance(HistoryRig::cTick - 1);
        QList<QList<double>> before;
        for (GraphPeriod period : GraphDataStore::cSpans)
            before << rig.values(period, 1) << rig.values(period, 81);
        rig.timers.advance(1);
        QVERIFY(QFile::exists(rig.sandbox.home.file(GraphDataStore::cFileName)));

        rig.restart();
        rig.graphs->loadOldData(kSavedAt + 100); // too soon for any gap sample
        QList<QList<double>> after;
        for (GraphPeriod period : GraphDataStore::cSpans)
            after << rig.values(period, 1) << rig.values(period, 81);
        QCOMPARE(before[0].size(), 800);
        QCOMPARE(before.mid(0, 10), after.mid(0, 10));
        QVERIFY(before[10].isEmpty());
        QCOMPARE(after[10].size(), 1); // the week sample closed right before the save
        QCOMPARE(after[11].size(), 1);
    }

    // Saving the few minutes since start over a week of saved history would lose it.
    void nothingSavedBeforeTheHistoryIsLoaded()
    {
        HistoryRig rig;
        runUntilSave(rig);
        QVERIFY(!QFile::exists(rig.sandbox.home.file(GraphDataStore::cFileName)));
    }

    // The next start counts the time the display was off from the save's stamp, so it
    // is the network time of the save: the last one received plus the time since, also
    // when the time source fell silent long before (within a second of the last time
    // received while it sends every second, whatever that time does).
    void saveIsStampedWithTheTimeOfTheSave_data()
    {
        QTest::addColumn<bool>("timeEverySecond");
        QTest::addColumn<QList<qint64>>("stamps");
        QTest::addColumn<qint64>("tolerance");

        QTest::newRow("time sent once")
            << false << QList<qint64> { kSavedAt + kSaveInterval, kSavedAt + 2 * kSaveInterval }
            << qint64(0);
        QTest::newRow("time sent every second, stepped by an hour on the way")
            << true
            << QList<qint64> { kSavedAt + kSaveInterval, kSavedAt + 2 * kSaveInterval + kHour }
            << qint64(1000);
    }
    void saveIsStampedWithTheTimeOfTheSave()
    {
        QFETCH(bool, timeEverySecond);
        QFETCH(QList<qint64>, stamps);
        QFETCH(qint64, tolerance);

        HistoryRig rig;
        rig.store.UpdateTimestampEpoch(kSavedAt);
        rig.graphs->loadOldData(kSavedAt); // no file yet
        QObject source;
        if (timeEverySecond) {
            sendTimeEverySecond(rig, &source, [](qint64 t) {
                return kSavedAt + t + (t > kSaveInterval ? kHour : 0);
            });
        }
        for (const qint64 stamp : stamps) {
            runUntilSave(rig);
            const auto saved = savedFile(rig);
            QVERIFY(saved);
            QVERIFY2(std::abs(saved->epoch - stamp) <= tolerance,
                     qPrintable(QStringLiteral("stamped %1 ms off the time of the save")
                                    .arg(saved->epoch - stamp)));
        }
    }

    // With the time sent once long before, a restart still leaves a gap of the time the
    // display was off, not of that time plus the time since the network time came.
    void gapAfterRestartWithTheTimeSentOnce_data()
    {
        QTest::addColumn<qint64>("offDuration");
        QTest::addColumn<QList<int>>("gaps"); // -1: the span emptied

        QTest::newRow("ten seconds") << qint64(10000) << QList<int> { 27, 9, 2, 0, 0, 0 };
        QTest::newRow("half an hour") << qint64(1800000) << QList<int> { -1, -1, 400, 33, 17, 2 };
    }
    void gapAfterRestartWithTheTimeSentOnce()
    {
        QFETCH(qint64, offDuration);
        QFETCH(QList<int>, gaps);

        HistoryRig rig;
        rig.store.UpdateTimestampEpoch(kSavedAt);
        rig.graphs->loadOldData(kSavedAt); // no file yet
        runUntilSave(rig);
        runUntilSave(rig);
        const auto saved = savedFile(rig);
        QVERIFY(saved);
        const qint64 lastSave = kSavedAt + 2 * kSaveInterval;

        rig.restart();
        rig.graphs->loadOldData(lastSave + offDuration);
        // Per span, shortest first: the samples after the load, and the empty ones at
        // their end (-1: the span emptied).
        QList<qsizetype> counts;
        QList<int> actualGaps;
        QList<qsizetype> expectedCounts;
        for (size_t i = 0; i < GraphDataStore::cSpans.size(); ++i) {
            const QList<double> values = rig.values(GraphDataStore::cSpans[i], 1);
            const auto trailing = std::find_if(values.rbegin(), values.rend(),
                                               [](double v) { return !std::isnan(v); });
            counts << values.size();
            actualGaps << (values.isEmpty() ? -1 : int(trailing - values.rbegin()));
            const int gap = gaps[qsizetype(i)];
            expectedCounts << (gap < 0 ? 0
                                       : std::min<qsizetype>(GraphDataStore::cSamplesPerSpan,
                                                             saved->spans[i].size() + gap));
        }
        QCOMPARE(actualGaps, gaps);
        QCOMPARE(counts, expectedCounts);
    }

    // Each row: the network time at the load less the saved one, and per span the
    // number of samples after the load and how many of them are empty gap samples
    // (every span saved with 10 samples).
    void gapAfterRestart_data()
    {
        QTest::addColumn<qint64>("offDuration");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QList<int>>("gaps");

        QTest::newRow("100 ms: too soon for a gap sample")
            << qint64(100) << QList<int> { 10, 10, 10, 10, 10, 10 }
            << QList<int> { 0, 0, 0, 0, 0, 0 };
        QTest::newRow("299999 ms: the 5-minute span all gap")
            << qint64(299999) << QList<int> { 800, 277, 77, 16, 13, 10 }
            << QList<int> { 800, 267, 67, 6, 3, 0 };
        QTest::newRow("300000 ms: the 5-minute span emptied")
            << qint64(300000) << QList<int> { 0, 277, 77, 16, 13, 10 }
            << QList<int> { 0, 267, 67, 6, 3, 0 };
        QTest::newRow("a week: every span emptied")
            << qint64(604800000) << QList<int> { 0, 0, 0, 0, 0, 0 }
            << QList<int> { 0, 0, 0, 0, 0, 0 };
        QTest::newRow("saved time later than now: kept as saved")
            << qint64(-5000) << QList<int> { 10, 10, 10, 10, 10, 10 }
            << QList<int> { 0, 0, 0, 0, 0, 0 };
    }
    void gapAfterRestart()
    {
        QFETCH(qint64, offDuration);
        QFETCH(QList<int>, counts);
        QFETCH(QList<int>, gaps);

        HistoryRig rig;
        rig.sandbox.home.write(GraphDataStore::cFileName,
                               GraphHistoryFile::write(kSavedAt, spansOf(10)));
        rig.graphs->loadOldData(kSavedAt + offDuration);

        QList<int> actualCounts;
        QList<int> actualGaps;
        for (GraphPeriod period : GraphDataStore::cSpans) {
            const QList<double> values = rig.values(period, 1);
            actualCounts << int(values.size());
            actualGaps << countNaN(values);
            // The gap comes after the saved samples.
            QVERIFY(std::all_of(values.end() - countNaN(values), values.end(),
                                [](double v) { return std::isnan(v); }));
        }
        QCOMPARE(actualCounts, counts);
        QCOMPARE(actualGaps, gaps);
    }

    // After the load the graph cells of the shown page get the history at once.
    void loadRefreshesTheShownGraphs()
    {
        HistoryRig rig;
        QList<Backend::Cell> cells
            = FakeCellStore::page(QStringLiteral("0 0 12 6,0 6 12 6"), { 1, 2 });
        cells[1].type = Backend::GRAPH;
        cells[1].graphperiod = PERIOD_HOUR;
        rig.store.setPage(0, cells);
        rig.sandbox.home.write(GraphDataStore::cFileName,
                               GraphHistoryFile::write(kSavedAt, spansOf(3)));

        QSignalSpy answers(rig.graphs.get(), &GraphDataStore::dataForGraph);
        rig.graphs->loadOldData(kSavedAt + 100);
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers[0][0].toInt(), 2);
        QCOMPARE(answers[0][1].toInt(), 3600);
        QCOMPARE(answers[0][2].value<QList<QVariantMap>>().size(), 3);
    }

    void missingFileKeepsTheHistorySinceStart()
    {
        HistoryRig rig;
        rig.feed(1, 3);
        rig.timers.advance(HistoryRig::cTick);
        LogCapture log;
        QSignalSpy answers(rig.graphs.get(), &GraphDataStore::dataForGraph);
        rig.graphs->loadOldData(kSavedAt);
        QCOMPARE(log.texts(QtWarningMsg),
                 QStringList { "Failed to open graph data file for reading" });
        QCOMPARE(rig.values(PERIOD_5MIN, 1), QList<double> { 3 });
        QCOMPARE(answers.size(), 0);
    }

    void damagedFileLoadsEmpty_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray valid = GraphHistoryFile::write(kSavedAt, spansOf(5));
        QByteArray random(4096, Qt::Uninitialized);
        QRandomGenerator generator(17);
        for (char &c : random)
            c = char(generator.bounded(256));
        QByteArray marker = valid;
        marker[0] = 1;
        const QByteArray entry = be32(300) + QByteArray(8, 0);

        QTest::newRow("random bytes") << random;
        QTest::newRow("random bytes after a valid header") << header() + random;
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("unknown marker") << marker;
        QTest::newRow("truncated") << valid.chopped(3);
        QTest::newRow("truncated in the header") << valid.left(5);
        QTest::newRow("huge sample count") << header() + be32(0xFFFFFFFF);
        QTest::newRow("801 samples") << header() + be32(801) + QByteArray(801 * 4, 0);
        QTest::newRow("huge entry count") << header() + be32(1) + be32(0xFFFFFFFF);
        QTest::newRow("channel out of range")
            << header() + be32(1) + be32(1) + entry + QByteArray(5 * 4, 0);
        QTest::newRow("channels out of order") << header() + be32(1) + be32(2) + be32(5)
                + QByteArray(8, 0) + be32(3) + QByteArray(8, 0) + QByteArray(5 * 4, 0);
        QTest::newRow("value not a number") << header() + be32(1) + be32(1) + be32(1)
                + QByteArray::fromHex("7ff8000000000000") + QByteArray(5 * 4, 0);
        QTest::newRow("bytes after the last list") << valid + "x";
        QTest::newRow("larger than any history")
            << QByteArray(GraphHistoryFile::cMaxFileSize + 1, 0);
    }
    void damagedFileLoadsEmpty()
    {
        QFETCH(QByteArray, bytes);

        HistoryRig rig;
        for (int i = 0; i < 4; ++i) {
            rig.feed(1, 3);
            rig.timers.advance(HistoryRig::cTick);
        }
        rig.sandbox.home.write(GraphDataStore::cFileName, bytes);
        LogCapture log;
        rig.graphs->loadOldData(kSavedAt + 100);

        for (GraphPeriod period : GraphDataStore::cSpans)
            QVERIFY2(rig.graphs->getGraph(period, 1).isEmpty(), QByteArray::number(period));
        const QStringList warnings = log.texts(QtWarningMsg);
        QCOMPARE(warnings.size(), 2);
        QVERIFY2(warnings[0].startsWith("GraphDataStore:: Graph data file damaged"),
                 qPrintable(warnings[0]));
        // Kept for a look before the first save replaces it.
        QCOMPARE(warnings[1],
                 QStringLiteral("GraphDataStore:: Kept the damaged graph data file as "
                                "graphdata.dat.rejected"));
        QCOMPARE(rig.sandbox.home.read(GraphDataStore::cFileName + QStringLiteral(".rejected")),
                 bytes);
    }

    void failedSaveKeepsTheOldFile()
    {
        HistoryRig rig;
        const QByteArray old = GraphHistoryFile::write(kSavedAt, spansOf(10));
        rig.sandbox.home.write(GraphDataStore::cFileName, old);
        rig.graphs->loadOldData(kSavedAt + 100);

        LogCapture log;
        {
            FileSizeLimit limit(512);
            runUntilSave(rig);
        }
        QCOMPARE(log.texts(QtWarningMsg), QStringList { "Failed to write temp graph data file" });
        QCOMPARE(rig.sandbox.home.read(GraphDataStore::cFileName), old);

        // The next save, with room on the disk, replaces it.
        runUntilSave(rig);
        QVERIFY(rig.sandbox.home.read(GraphDataStore::cFileName) != old);
    }
};

QTEST_GUILESS_MAIN(TestGraphHistoryFile)
#include "tst_graphhistoryfile.moc"
