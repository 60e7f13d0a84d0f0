/*
 * Tests how the store handles its config file inside a scratch directory. It covers loading JSON
 * files with their success flag and warnings, saving the config as indented JSON, the compact
 * config string, and a save that fails under a size limit. Each test gets a fresh sandbox seeded
 * with the built-in config and an empty title list before the store is created. Both are torn down
 * afterwards, so no test sees another test's files or edits.
 */
#include "data/DataStore.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/StoreSandbox.h"

#include <QDir>
#include <QJsonDocument>
#include <QTest>

class TestConfigFile : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The sandbox and its files are set up before the store is created, so the store has them
        // to read from the start.
        m_sandbox = std::make_unique<StoreSandbox>();
        m_sandbox->writeConfig(StoreSandbox::defaultConfig());
        m_sandbox->writeTitles({});
        m_store = std::make_unique<DataStore>();
    }
    void cleanup()
    {
        // Torn down in reverse order, so the store is gone before its sandbox files are removed.
        m_store.reset();
        m_sandbox.reset();
    }

    void loadJson_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("warning");
        QTest::newRow("valid") << "good.json" << true << "";
        QTest::newRow("missing") << "absent.json" << false
                                 << "DataStore: File doesnt exist: \"absent.json\"";
        // A directory is made under this name in loadJson, so the file exists but cannot be opened
        // as a file.
        QTest::newRow("cannot be opened") << "folder" << false << "DataStore:Cant Open: \"folder\"";
        // Unparsable and empty files fail with no expected warning, yet still yield a null
        // document.
        QTest::newRow("not JSON") << "broken.json" << false << "";
        QTest::newRow("empty") << "empty.json" << false << "";
    }
    void loadJson()
    {
        QFETCH(QString, name);
        QFETCH(bool, ok);
        QFETCH(QString, warning);
        m_sandbox->home.write(QStringLiteral("good.json"), "[1, 2]");
        m_sandbox->home.write(QStringLiteral("broken.json"), "{\"a\": ");
        m_sandbox->home.write(QStringLiteral("empty.json"), "");
        QDir(m_sandbox->home.path()).mkdir(QStringLiteral("folder"));

        // ignoreMessage both silences the expected warning and makes its absence fail the row.
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        // Seeded with the opposite of the expected result, so the comparison passes only if
        // LoadJson assigned the flag.
        bool loaded = !ok;
        const QJsonDocument document = m_store->LoadJson(name, loaded);
        QCOMPARE(loaded, ok);
        QCOMPARE(document.isNull(), !ok);
    }

    void saveWritesIndentedDocument()
    {
        QJsonObject config = m_store->GetConfig();
        config["keysens"] = 6;
        // A copy: only adopting it changes the store.
        QCOMPARE(m_store->GetConfig()["keysens"].toInt(), 4);
        m_store->UpdateConfig(QJsonDocument(config));

        // The sandbox's sync counter must grow across the save, so SaveConfig has to trigger at
        // least one sync.
        const int syncs = m_sandbox->sync.count;
        QVERIFY(m_store->SaveConfig());
        QVERIFY(m_sandbox->sync.count > syncs);
        const QByteArray saved = m_sandbox->home.read(DataFiles::cConfig);
        QCOMPARE(saved, QJsonDocument(config).toJson(QJsonDocument::Indented));
        // Only config.json itself may match: no other file starting with that name may be left
        // behind after saving.
        QCOMPARE(QDir(m_sandbox->home.path()).entryList({ "config.json*" }, QDir::Files),
                 QStringList { "config.json" });
    }

    void configString()
    {
        const QString text = m_store->GetConfigString();
        QVERIFY(!text.contains(QLatin1Char('\n')));
        QVERIFY(!text.contains(QStringLiteral(": ")));
        QCOMPARE(QJsonDocument::fromJson(text.toUtf8()).object(), m_store->GetConfig());
    }

    void failedSaveKeepsTheOldFile()
    {
        const QByteArray before = m_sandbox->home.read(DataFiles::cConfig);
        QJsonObject config = m_store->GetConfig();
        config["keysens"] = 2;
        m_store->UpdateConfig(QJsonDocument(config));

        bool saved = true;
        QTest::ignoreMessage(QtWarningMsg, "Datastore: Failed to save config");
        {
            // The limit lives only in this block, so the 64-byte cap applies to this save alone
            // and the retry below runs without it.
            FileSizeLimit limit(64);
            saved = m_store->SaveConfig();
        }
        QVERIFY(!saved);
        // The file on disk is byte-for-byte what it was before, and no extra config.json* file
        // remains.
        QCOMPARE(m_sandbox->home.read(DataFiles::cConfig), before);
        QCOMPARE(QDir(m_sandbox->home.path()).entryList({ "config.json*" }, QDir::Files),
                 QStringList { "config.json" });
        // The change stays in memory and reaches the file with the next good save.
        QCOMPARE(m_store->GetConfig()["keysens"].toInt(), 2);
        QVERIFY(m_store->SaveConfig());
        QCOMPARE(m_sandbox->readConfig()["keysens"].toInt(), 2);
    }

private:
    std::unique_ptr<StoreSandbox> m_sandbox;
    std::unique_ptr<DataStore> m_store;
};

QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_configfile.moc"
