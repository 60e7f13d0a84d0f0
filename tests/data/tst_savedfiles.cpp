// What start-up and saves leave on the disk after a kill or a power cut: settings that
// reach the disk, locks and temporary files of a killed run, rejected documents kept.

#include "data/DataStore.h"
#include "data/SafeSave.h"
#include "tests/support/LogCapture.h"
#include "tests/support/StoreSandbox.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QTest>

class TestSavedFiles : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_sandbox = std::make_unique<StoreSandbox>();
        m_sandbox->writeConfig(StoreSandbox::defaultConfig());
        m_sandbox->writeTitles({});
    }
    void cleanup()
    {
        m_store.reset();
        m_sandbox.reset();
    }

    // A setting kept only in "config.ini" is on the disk once the call returns.
    void settingReachesTheDisk()
    {
        m_store = std::make_unique<DataStore>();
        const int before = m_sandbox->sync.count;
        m_store->SetFastnetOriginMap(QStringLiteral("65:5"));
        QVERIFY(m_sandbox->sync.count > before);
        const QSettings ini(m_sandbox->home.file(DataFiles::cSettings), QSettings::IniFormat);
        QCOMPARE(ini.value("fastnet/nodes").toString(), QStringLiteral("65:5"));
    }

    // An empty lock left by a killed run is removed before the settings are read, so
    // the first save does not wait out the stale-lock time.
    void lockOfAKilledRunIsRemoved()
    {
        QVERIFY(m_sandbox->home.write(DataFiles::cSettings, "[General]\nCurrent%20Page=2\n"));
        QVERIFY(m_sandbox->home.write(DataFiles::cSettings + ".lock", QByteArray()));
        LogCapture log;
        m_store = std::make_unique<DataStore>();
        QCOMPARE(log.count("DataStore: Removed the settings lock left by an earlier run."), 1);
        QVERIFY(!QFile::exists(m_sandbox->home.file(DataFiles::cSettings + ".lock")));
        QCOMPARE(m_store->GetActivePage(false), 2);
    }

    void leftoversOfCutOffSavesAreRemoved()
    {
        const QStringList leftovers { "config.json.Ab3dEf", "headings.json.ZZZZZZ",
                                      "config.ini.a1b2c3", "graphdata.dat.Ab3dEf" };
        const QStringList kept { "config.json.rejected", "config.json.Ab3dE",
                                 "config.json.Ab3dEf.x", "other.json.Ab3dEf",
                                 "config.json.Ab-dEf",   "graphdata.dat.tmp" };
        for (const QString &name : leftovers + kept)
            QVERIFY(m_sandbox->home.write(name, "x"));
        m_store = std::make_unique<DataStore>();
        for (const QString &name : leftovers)
            QVERIFY2(!QFile::exists(m_sandbox->home.file(name)), qPrintable(name));
        for (const QString &name : kept)
            QVERIFY2(QFile::exists(m_sandbox->home.file(name)), qPrintable(name));
    }

    // A document that cannot be used is kept beside the built-in one that replaces it:
    // the newest rejected copy only.
    void rejectedDocumentsAreKept_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("configuration") << DataFiles::cConfig;
        QTest::newRow("titles") << DataFiles::cChannels;
    }
    void rejectedDocumentsAreKept()
    {
        QFETCH(QString, name);
        const QString rejected = name + QStringLiteral(".rejected");
        QVERIFY(m_sandbox->home.write(rejected, "an older rejected copy"));
        QVERIFY(m_sandbox->home.write(name, "{\"pages\": [ cut off"));
        m_store = std::make_unique<DataStore>();
        QCOMPARE(m_sandbox->home.read(rejected), QByteArray("{\"pages\": [ cut off"));
        QJsonParseError error;
        QJsonDocument::fromJson(m_sandbox->home.read(name), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        if (name == DataFiles::cChannels)
            QCOMPARE(m_store->GetChannelTitle(65, false), QStringLiteral("Boat Speed kt"));
        else
            QCOMPARE(m_sandbox->readConfig(), StoreSandbox::defaultConfig());
    }

    void missingDocumentLeavesNoRejectedCopy()
    {
        QVERIFY(QFile::remove(m_sandbox->home.file(DataFiles::cConfig)));
        m_store = std::make_unique<DataStore>();
        QVERIFY(!QFile::exists(m_sandbox->home.file(DataFiles::cConfig + ".rejected")));
        QCOMPARE(m_sandbox->readConfig(), StoreSandbox::defaultConfig());
    }

private:
    std::unique_ptr<StoreSandbox> m_sandbox;
    std::unique_ptr<DataStore> m_store;
};

QTEST_GUILESS_MAIN(TestSavedFiles)
#include "tst_savedfiles.moc"
