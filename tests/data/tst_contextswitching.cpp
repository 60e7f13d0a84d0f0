/*
 * Checks how the store reads and writes the "contextswitching" section of its config. Each test
 * gets a fresh sandbox whose config lacks that section and has an empty titles file, then a new
 * store built over it, so getters start from their defaults and the first setter has to create the
 * section. The table-driven setter test runs a lambda against the store and compares only the one
 * key it saved. A last test pushes wrongly typed values through UpdateConfig and expects the
 * defaults back.
 */
#include "data/DataStore.h"
#include "tests/support/StoreSandbox.h"

#include <QTest>

using Setter = std::function<void(DataStore &)>;
// Registering the std::function type lets a QTest data column carry a call to make on the store,
// so each row can name a different setter.
Q_DECLARE_METATYPE(Setter)

class TestContextSwitching : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so every row starts from the same files
    // and a new store.
    void init()
    {
        // The sandbox and its files are prepared first and the store is constructed last, so the
        // new store starts from exactly what was written.
        m_sandbox = std::make_unique<StoreSandbox>();
        QJsonObject config = StoreSandbox::defaultConfig();
        // Dropping the whole section makes every getter take its fallback path and makes the next
        // setter create the object from nothing.
        config.remove("contextswitching");
        m_sandbox->writeConfig(config);
        m_sandbox->writeTitles({});
        m_store = std::make_unique<DataStore>();
    }
    void cleanup()
    {
        // The store is destroyed before the sandbox it was built over.
        m_store.reset();
        m_sandbox.reset();
    }

    // These are the values reported when the section is missing; firstSetterCreatesTheObject
    // relies on the 135.0 upper limit staying at this default.
    void defaultsWithoutTheObject()
    {
        QCOMPARE(m_store->IsContextSwitchingEnabled(), false);
        QCOMPARE(m_store->IsContextSwitchingPreStartEnabled(), false);
        QCOMPARE(m_store->GetContextSwitchingTimerChannel(), 117);
        QCOMPARE(m_store->GetContextSwitchingTimeToDisplayTimer(), 5);
        QCOMPARE(m_store->GetSwitchingVariableChannel(), 89);
        QCOMPARE(m_store->GetContextSwitchingMinLimit(), 60.0);
        QCOMPARE(m_store->GetContextSwitchingMaxLimit(), 135.0);
        QCOMPARE(m_store->GetContextSwitchingTransition0To1(), 1000);
        QCOMPARE(m_store->GetContextSwitchingTransition1To0(), 1000);
        QCOMPARE(m_store->GetContextSwitchingTransition1To2(), 1000);
        QCOMPARE(m_store->GetContextSwitchingTransition2To1(), 1000);
    }

    void firstSetterCreatesTheObject()
    {
        // Only the key that was set is written, so the saved object holds just "minlimit" and not
        // a filled-in set of defaults.
        m_store->SetContextSwitchingMinLimit(45.5);
        QCOMPARE(m_sandbox->readConfig()["contextswitching"].toObject(),
                 (QJsonObject { { "minlimit", 45.5 } }));
        // The other limit still reads its default from the partial object.
        QCOMPARE(m_store->GetContextSwitchingMaxLimit(), 135.0);
    }

    void settersSave_data()
    {
        // Each row gives the setter to run, the key it should save under and the JSON value
        // expected in the file.
        QTest::addColumn<Setter>("set");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("stored");
        QTest::newRow("enable") << Setter([](DataStore &s) { s.SetContextSwitchingEnabled(true); })
                                << "enable" << QJsonValue(true);
        QTest::newRow("pre-start")
            << Setter([](DataStore &s) { s.SetContextSwitchingPreStartEnabled(true); })
            << "enprestart" << QJsonValue(true);
        QTest::newRow("minutes") << Setter(
            [](DataStore &s) { s.SetContextSwitchingTimeToDisplayTimer(3); })
                                 << "timetodisplaytimer" << QJsonValue(3);
        QTest::newRow("channel") << Setter([](DataStore &s) { s.SetSwitchingVariableChannel(81); })
                                 << "switchingvarch" << QJsonValue(81);
        // Only the low 8 bits of the channel are kept: 256 is 0x100, whose low byte is 0, so 0 is
        // saved.
        QTest::newRow("channel cut to 8 bits")
            << Setter([](DataStore &s) { s.SetSwitchingVariableChannel(256); }) << "switchingvarch"
            << QJsonValue(0);
        QTest::newRow("upper limit")
            << Setter([](DataStore &s) { s.SetContextSwitchingMaxLimit(150.25); }) << "maxlimit"
            << QJsonValue(150.25);
        QTest::newRow("0 to 1") << Setter([](DataStore &s) {
            s.SetContextSwitchingTransition0To1(2500);
        }) << "transition0to1" << QJsonValue(2500);
        // Zero is a valid transition time and is saved as given.
        QTest::newRow("1 to 0") << Setter([](DataStore &s) {
            s.SetContextSwitchingTransition1To0(0);
        }) << "transition1to0" << QJsonValue(0);
        QTest::newRow("1 to 2") << Setter([](DataStore &s) {
            s.SetContextSwitchingTransition1To2(7000);
        }) << "transition1to2" << QJsonValue(7000);
        QTest::newRow("2 to 1") << Setter([](DataStore &s) {
            s.SetContextSwitchingTransition2To1(30);
        }) << "transition2to1" << QJsonValue(30);
    }
    void settersSave()
    {
        QFETCH(Setter, set);
        QFETCH(QString, key);
        QFETCH(QJsonValue, stored);
        set(*m_store);
        // Reads the file back from disk, so this shows the setter saved at once rather than only
        // changing the store's memory.
        QCOMPARE(m_sandbox->readConfig()["contextswitching"].toObject()[key], stored);
    }

    void mistypedValuesReadAsDefaults()
    {
        // The whole config is fetched first so that UpdateConfig below replaces only this one
        // section and keeps the others.
        QJsonObject config = m_store->GetConfig();
        // Each value has the wrong JSON type for its key: a string for a number, an integer for a
        // boolean and a fractional double for a channel.
        config["contextswitching"]
            = QJsonObject { { "transition0to1", "2000" }, { "enable", 1 }, { "timerch", 116.5 } };
        m_store->UpdateConfig(QJsonDocument(config));
        // The string "2000" is not converted, so the default 1000 is reported.
        QCOMPARE(m_store->GetContextSwitchingTransition0To1(), 1000);
        QCOMPARE(m_store->IsContextSwitchingEnabled(), false);
        QCOMPARE(m_store->GetContextSwitchingTimerChannel(), 117);
    }

private:
    std::unique_ptr<StoreSandbox> m_sandbox;
    std::unique_ptr<DataStore> m_store;
};

QTEST_GUILESS_MAIN(TestContextSwitching)
#include "tst_contextswitching.moc"
