/*
 * Tests PHYInterface with a register reader injected in place of the kernel request, and in two
 * further rows against the kernel's own read. fakeRead answers from g_registers only for PHY
 * address 1, and it records every register asked for in g_reads, so a test can check both the log
 * lines and the order of reads. Construction reads registers 2, 3, 0 and 1, logging each one;
 * HandleNetworkError reads 0 and 1 again. init gives each test an empty read list and a fresh
 * LogCapture, and cleanup drops that capture.
 */
#include "network/phyreader.h"
#include "tests/support/LogCapture.h"

#include <QMap>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <cstring>

using Registers = QMap<int, int>;

namespace {

// A PHY whose registers hold fixed values; a register missing from the map fails with
// ENODEV, as an interface without a PHY does.
QMap<int, int> g_registers;
QList<int> g_reads;

// The first argument is ignored. Any PHY address other than 1 fails just like a missing register
// does.
int fakeRead(int, const std::string &, int phy, int reg, std::uint16_t &value)
{
    g_reads << reg;
    if (phy != 1 || !g_registers.contains(reg)) {
        // errno is set so that PHYInterface's warning carries the number and text that failure()
        // builds for comparison.
        errno = ENODEV;
        return -1;
    }
    value = std::uint16_t(g_registers.value(reg));
    return 0;
}

QString failure(const char *what)
{
    // Built from the same ENODEV value and strerror text, so the expected line matches whatever
    // number and wording the platform uses.
    return QStringLiteral("Warning: %1 errno: %2 %3").arg(QLatin1String(what)).arg(ENODEV).arg(QString::fromLocal8Bit(strerror(ENODEV)));
}

} // namespace

class TestPhyReader : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        g_reads.clear();
        m_log = std::make_unique<LogCapture>();
    }
    void cleanup() { m_log.reset(); }

    void startUp_data()
    {
        QTest::addColumn<Registers>("registers");
        QTest::addColumn<QStringList>("lines");

        // Registers 0 and 1 are logged in decimal as control and status: 0x3100 is 12544 and
        // 0x786D is 30829.
        QTest::newRow("identifiers as expected")
                << Registers { { 0, 0x3100 }, { 1, 0x786D }, { 2, 0xFFFF }, { 3, 0xFFFF } }
                << QStringList { "Info: PHY Identifier 1 correct", "Info: PHY Identifier 2 correct",
                                 "Info: PHY Control Register 12544", "Info: PHY Status Register 30829" };
        // Register 2 holds 0x0022, which is logged as "Found 34"; register 3 still reads as
        // correct.
        QTest::newRow("identifier of another make")
                << Registers { { 0, 0 }, { 1, 0 }, { 2, 0x0022 }, { 3, 0xFFFF } }
                << QStringList { "Warning: PHY Identifier 1 did not match. Found 34", "Info: PHY Identifier 2 correct",
                                 "Info: PHY Control Register 0", "Info: PHY Status Register 0" };
        // With an empty map, all four reads fail: two identifier errors, then control and status.
        QTest::newRow("no PHY")
                << Registers {}
                << QStringList { failure("Error reading PHY Identifier"), failure("Error reading PHY Identifier"),
                                 failure("Unable to read PHY Control Register"),
                                 failure("Unable to read PHY Status Register") };
    }
    void startUp()
    {
        QFETCH(Registers, registers);
        QFETCH(QStringList, lines);
        g_registers = registers;

        PHYInterface phy("end0", fakeRead);

        QCOMPARE(m_log->lines(), lines);
        // Every row gives the same order, 2, 3, 0, 1, so a failed read does not stop the reads
        // after it.
        QCOMPARE(g_reads, (QList<int> { 2, 3, 0, 1 }));
    }

    void networkErrorLogsControlAndStatus()
    {
        g_registers = { { 0, 0x1140 }, { 1, 0x7949 }, { 2, 0xFFFF }, { 3, 0xFFFF } };
        PHYInterface phy("end0", fakeRead);
        // Log and read list are cleared after construction, so only what HandleNetworkError does
        // is compared. Here 0x1140 is 4416 and 0x7949 is 31049.
        m_log->clear();
        g_reads.clear();

        phy.HandleNetworkError();

        QCOMPARE(m_log->lines(), (QStringList { "Info: PHY Control Register 4416", "Info: PHY Status Register 31049" }));
        QCOMPARE(g_reads, (QList<int> { 0, 1 }));
    }

    // The kernel's MII request on interfaces without a PHY behind them: read only.
    void kernelReadsFailWithAWarning_data()
    {
        QTest::addColumn<QString>("interface");
        QTest::newRow("loopback") << "lo";
        QTest::newRow("no such interface") << "nosuch0";
    }
    void kernelReadsFailWithAWarning()
    {
        QFETCH(QString, interface);
        // Built without a reader, so the kernel request is used. Four warnings come from
        // construction and two from the explicit reads, each of which returns -1.
        PHYInterface phy(interface.toStdString());
        QCOMPARE(phy.PHYReadControl(), -1);
        QCOMPARE(phy.PHYReadStatus(), -1);
        const QStringList lines = m_log->lines();
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines.filter(QRegularExpression("^Warning: ")), lines);
        QVERIFY(lines.last().startsWith("Warning: Unable to read PHY Status Register errno:"));
    }

private:
    std::unique_ptr<LogCapture> m_log;
};

QTEST_GUILESS_MAIN(TestPhyReader)
#include "tst_phyreader.moc"
