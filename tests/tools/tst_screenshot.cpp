// The screenshot tool draws a scene from the tree alone: whatever the board's inputs in
// the caller's environment hold (a shell that sourced tools/device_env.sh, or other
// readings), and whatever render loop or save hold-back it asks for, the bytes are the
// same.

#include "tests/support/StandIns.h"
#include "tests/support/TimeScale.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestScreenshot : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Draws the scene with the stand-ins below folder (their files kept where already
    // written) and the extra variables; the picture's bytes, or empty on a failure.
    QByteArray draw(const QString &folder, const QStringList &scene,
                    const QProcessEnvironment &extra = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString failure = StandIns::make(folder, environment);
        if (!failure.isEmpty()) {
            qWarning("%s", qPrintable(failure));
            return {};
        }
        const QString config = m_dir.filePath(QStringLiteral("screens.json"));
        if (!QFile::exists(config)) {
            QFile file(config);
            if (!file.open(QIODevice::WriteOnly)
                || file.write(R"({ "screens": [ { "name": "panel", "x": 0, "y": 0, "width": 800,
                    "height": 480, "logicalDpi": 96, "logicalBpi": 96, "dpr": 1 } ] })")
                    <= 0)
                return {};
        }
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                           QStringLiteral("offscreen:configfile=") + config);
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        environment.insert(QStringLiteral("TMPDIR"), folder);
        // Under the sanitizers: Qt's objects still held when the tool returns (the image
        // cache's pictures, sockets; indirect leaks only) are reported by the leak checker
        // at exit, as for the program itself; the test judges the picture.
        if (environment.contains(QStringLiteral("ASAN_OPTIONS")))
            environment.insert(QStringLiteral("ASAN_OPTIONS"),
                               environment.value(QStringLiteral("ASAN_OPTIONS"))
                                   + QStringLiteral(":detect_leaks=0"));
        for (const QString &name : extra.keys())
            environment.insert(name, extra.value(name));
        const QString picture = QDir(folder).filePath(QStringLiteral("picture.png"));
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.setProcessChannelMode(QProcess::MergedChannels);
        if (!StandIns::start(tool, folder, QStringLiteral(ZELVO_SCREENSHOT_PROGRAM),
                             QStringList { picture } + scene))
            return {};
        if (!tool.waitForFinished(scaledMs(120000)) || tool.exitStatus() != QProcess::NormalExit
            || tool.exitCode() != 0) {
            qWarning("zelvo_screenshot %s failed:\n%s", qPrintable(scene.join(QLatin1Char(' '))),
                     tool.readAll().constData());
            return {};
        }
        QFile file(picture);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static bool write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly)
            && file.write(bytes) == bytes.size();
    }

private slots:
    void theCallersInputsDoNotShow_data()
    {
        QTest::addColumn<QString>("view");
        // The interface's counters, and the board's hardware strap.
        QTest::newRow("network") << QStringLiteral("network");
        QTest::newRow("about") << QStringLiteral("about");
    }

    void theCallersInputsDoNotShow()
    {
        QFETCH(QString, view);
        QVERIFY(m_dir.isValid());
        const QStringList scene { QStringLiteral("landscape"), view };
        const QDir folder(m_dir.filePath(view));

        // As from a shell that sourced tools/device_env.sh: the list's idle readings.
        const QByteArray listed = draw(folder.filePath(QStringLiteral("listed")), scene);
        QVERIFY(!listed.isEmpty());

        // Other readings: a supply that reads 0 V, a hardware strap, counters that move.
        const QString other = folder.filePath(QStringLiteral("other"));
        const QString counters = StandIns::path(other, QStringLiteral("ZELVO_NET_STATISTICS_DIR"));
        QVERIFY(write(StandIns::path(other, QStringLiteral("ZELVO_VOLTAGE_PATH")), "0\n"));
        QVERIFY(write(StandIns::path(other, QStringLiteral("ZELVO_HARDWARE_VERSION_PATH")),
                      "3000\n"));
        QVERIFY(write(StandIns::path(other, QStringLiteral("ZELVO_DEVICE_TREE_MODEL")),
                      QByteArray("Other Board\0", 12)));
        for (const char *name : { "rx_bytes", "tx_bytes", "rx_packets", "tx_packets" })
            QVERIFY(write(counters + QLatin1Char('/') + QLatin1String(name), "7\n"));
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("QSG_RENDER_LOOP"), QStringLiteral("threaded"));
        extra.insert(QStringLiteral("ZELVO_SAVE_HOLD_MS"), QStringLiteral("0"));
        const QByteArray drawn = draw(other, scene, extra);
        QVERIFY(!drawn.isEmpty());

        // Both pictures are kept to look at when they differ.
        if (drawn != listed)
            m_dir.setAutoRemove(false);
        QVERIFY2(drawn == listed,
                 qPrintable(QStringLiteral("the pictures differ: compare %1 and %2")
                                .arg(QDir(folder.filePath(QStringLiteral("listed")))
                                         .filePath(QStringLiteral("picture.png")),
                                     QDir(other).filePath(QStringLiteral("picture.png")))));
    }
};

QTEST_GUILESS_MAIN(TestScreenshot)
#include "tst_screenshot.moc"
