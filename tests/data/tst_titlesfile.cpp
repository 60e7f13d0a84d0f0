/*
 * Tests the headings file that DataStore reads and writes for channel titles and channel groups.
 * Each test gets a fresh sandbox with the default configuration and builds its own store; the
 * helpers build titles documents, their MD5 "hash" and runs of channel numbers. The checks cover
 * the built-in resource, the hash written on first start, refusal of damaged or wrongly hashed
 * files without touching the store, how a load turns odd keys and values into records and groups,
 * group-editing signals, which records are saved, and failed saves that leave the file alone.
 */
#include "data/DataStore.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/StoreSandbox.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

QJsonObject titlesFile(const QJsonObject &channels, const QJsonObject &groups)
{
    // The shape of a titles document: channel-number keys map to titles and group-number keys to
    // group objects, with no hash.
    return { { "channels", channels }, { "groups", groups } };
}

QJsonObject group(const QString &name, const QJsonArray &channels)
{
    return { { "name", name }, { "channels", channels } };
}

// Lower-case hex MD5 of the document's indented JSON; pass the document without its "hash" so that
// the result matches what a save writes.
QString digest(const QJsonObject &document)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QJsonDocument(document).toJson(), QCryptographicHash::Md5)
            .toHex());
}

// Appends first to last inclusive onto list: channelsFrom(6, 8, { 5 }) gives { 5, 6, 7, 8 }, and a
// first greater than last leaves list unchanged.
QList<int> channelsFrom(int first, int last, QList<int> list = {})
{
    for (int c = first; c <= last; ++c)
        list << c;
    return list;
}

} // namespace

class TestTitlesFile : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_sandbox = std::make_unique<StoreSandbox>();
        m_sandbox->writeConfig(StoreSandbox::defaultConfig());
    }
    void cleanup()
    {
        m_store.reset();
        m_sandbox.reset();
    }

    void builtInDefault()
    {
        QFile file(DataFiles::cDefaultChannels);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The resource is indented by four spaces with CRLF line ends and carries no hash; only
        // the written copy gets one.
        QVERIFY(bytes.contains("{\r\n    \"channels\""));
        QVERIFY(!bytes.contains("\"hash\""));
        const QJsonObject document = QJsonDocument::fromJson(bytes).object();
        QCOMPARE(document["channels"].toObject().size(), 144);
        QCOMPARE(document["channels"].toObject()["256"].toString(),
                 QStringLiteral("Boat Position"));

        const QJsonObject groups = document["groups"].toObject();
        // QJsonObject keys come back sorted as strings, which here matches numeric order because
        // "4095" is the only key starting above '2'.
        QCOMPARE(groups.keys(),
                 (QStringList { "258", "259", "260", "261", "262", "263", "264", "266", "267",
                                "268", "269", "274", "275", "4095" }));
        QCOMPARE(groups["260"].toObject(), group("Depth", { 193, 194, 195, 54, 55 }));
        QCOMPARE(groups["274"].toObject(), group("Parameter", {}));
        QCOMPARE(groups["4095"].toObject()["channels"].toArray().size(), 256);
    }

    void firstStartWritesTheDefaultWithHash()
    {
        // No headings.json exists yet, so this warning is expected before the built-in default is
        // used and written.
        QTest::ignoreMessage(QtWarningMsg, "Failed to open headings file:  \"headings.json\"");
        m_store = std::make_unique<DataStore>();
        QCOMPARE(m_store->GetChannelTitle(65, false), QStringLiteral("Boat Speed kt"));
        QCOMPARE(m_store->GetGroup(65), 258);
        QCOMPARE(m_store->GetGroup(1), 4095);
        QCOMPARE(m_store->GetGroup(0), -1);
        QCOMPARE(m_store->GetGroupTitle(263), QStringLiteral("Perform"));

        QJsonObject written
            = QJsonDocument::fromJson(m_sandbox->home.read(DataFiles::cChannels)).object();
        // The hash is taken out before digesting, so it is compared with the MD5 of the rest of
        // the written document.
        const QString hash = written.take("hash").toString();
        QCOMPARE(hash, digest(written));
        QCOMPARE(written["channels"].toObject()["73"].toString(), QStringLiteral("Heading %M"));
    }

    void savedFileLoadsAgainUnchanged()
    {
        m_sandbox->writeTitles(titlesFile({ { "65", "Boat Speed kt" }, { "28", "Air Temp %F" } },
                                          { { "258", group("Speed", { 65 }) } }));
        m_store = std::make_unique<DataStore>();
        // The title is set with '@' and expected back with '%' after the save and reload; a second
        // save of the reloaded state must give the same bytes as the first.
        m_store->SetChannelTitle(72, QStringLiteral("Var @"));
        m_store->AddChannelToGroup(300, 72);
        QVERIFY(m_store->SaveChannels(DataFiles::cChannels));
        const QByteArray first = m_sandbox->home.read(DataFiles::cChannels);

        QVERIFY(m_store->LoadChannels(DataFiles::cChannels));
        QCOMPARE(m_store->GetChannelTitle(72, false), QStringLiteral("Var %"));
        QCOMPARE(m_store->GetGroupConfig(300).channels, QList<int> { 72 });
        QVERIFY(m_store->SaveChannels(DataFiles::cChannels));
        QCOMPARE(m_sandbox->home.read(DataFiles::cChannels), first);

        // Re-indenting or reordering the file keeps the hash valid.
        const QJsonObject document = QJsonDocument::fromJson(first).object();
        // Compact JSON has different bytes from the saved file, yet the test expects the hash to
        // hold for the same document written this way.
        m_sandbox->home.write(QStringLiteral("compact.json"),
                              QJsonDocument(document).toJson(QJsonDocument::Compact));
        QVERIFY(m_store->LoadChannels(QStringLiteral("compact.json")));
    }

    void refusedFilesChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("warning");
        const QJsonObject body = titlesFile({ { "65", "Other" } }, {});
        QJsonObject upper = body;
        // toHex gives lower case; the same digits in upper case must still be refused.
        upper["hash"] = digest(body).toUpper();
        QJsonObject changed = body;
        QString wrong = digest(body);
        // Flipping the first digit always changes it: "a3..." becomes "03...", and "03..." becomes
        // "13...".
        wrong[0] = wrong[0] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
        changed["hash"] = wrong;
        QTest::newRow("upper-case hash")
            << QJsonDocument(upper).toJson() << "Heading file checksum invalid.";
        QTest::newRow("one digit changed")
            << QJsonDocument(changed).toJson() << "Heading file checksum invalid.";
        QTest::newRow("damaged file") << QByteArray("{\"channels\": {\"65\": \"Oth")
                                      << "Failed to parse headings file:  \"unterminated string\"";
    }
    void refusedFilesChangeNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, warning);
        m_sandbox->writeTitles(titlesFile({ { "65", "Boat Speed kt" } }, {}));
        m_store = std::make_unique<DataStore>();
        // A live value is set first, so the refusal can be shown to leave both the title and the
        // channel text alone.
        m_store->SetChannelData(65, 6.5, QStringLiteral("6.5"), 0, 1);
        m_sandbox->home.write(QStringLiteral("other.json"), content);

        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        QVERIFY(!m_store->LoadChannels(QStringLiteral("other.json")));
        QCOMPARE(m_store->GetChannelTitle(65, false), QStringLiteral("Boat Speed kt"));
        QCOMPARE(m_store->GetChannelText(65), QStringLiteral("6.5"));
    }

    void refusedFileAtStartFallsBackToTheDefault()
    {
        QJsonObject stale = titlesFile({ { "65", "Mine" } }, {});
        // The file is given a hash that the test expects the store to reject at start.
        stale["hash"] = QStringLiteral("00000000000000000000000000000000");
        m_sandbox->writeTitles(stale);
        QTest::ignoreMessage(QtWarningMsg, "Heading file checksum invalid.");
        m_store = std::make_unique<DataStore>();
        QCOMPARE(m_store->GetChannelTitle(65, false), QStringLiteral("Boat Speed kt"));
        // The fallback default is also written to disk in place of the refused file.
        QVERIFY(m_sandbox->home.read(DataFiles::cChannels).contains("\"Boat Speed kt\""));
    }

    void missingFileIsRefused()
    {
        m_sandbox->writeTitles({});
        m_store = std::make_unique<DataStore>();
        QTest::ignoreMessage(QtWarningMsg, "Failed to open headings file:  \"absent.json\"");
        QVERIFY(!m_store->LoadChannels(QStringLiteral("absent.json")));
    }

    void loadReplacesRecordsAndGroups()
    {
        m_sandbox->writeTitles({});
        m_store = std::make_unique<DataStore>();
        m_store->SetChannelTitle(30, QStringLiteral("Sea Temp %F"));
        m_store->SetChannelData(65, 6.5, QStringLiteral("6.5"), 0, 1);
        // The file mixes odd entries: a negative key, a non-numeric key, a number where a title
        // belongs, an empty unnamed group, an empty named group, a group with a number for its
        // name and mixed channel entries, and a non-numeric group key.
        m_sandbox->writeTitles(titlesFile(
            { { "65", "Speed" }, { "-1", "None" }, { "x", "skipped" }, { "66", 5 } },
            { { "4095", group("All", { 5, 3 }) },
              { "300", group("Unnamed", {}) },
              { "274", group("Parameter", {}) },
              { "301",
                QJsonObject { { "name", 7 }, { "channels", QJsonArray { 12, "13", 1.5, 12 } } } },
              { "x", group("Skipped", { 1 }) } }));
        QSignalSpy titles(m_store.get(), &DataStore::TitleUpdate);
        QSignalSpy groups(m_store.get(), &DataStore::GroupUpdate);

        QVERIFY(m_store->LoadChannels(DataFiles::cChannels));
        // Three TitleUpdate signals, matching the three numeric channel keys, and no GroupUpdate
        // from a load.
        QCOMPARE(titles.count(), 3);
        QCOMPARE(groups.count(), 0);
        QCOMPARE(m_store->GetChannelTitle(65, false), QStringLiteral("Speed"));
        QCOMPARE(m_store->GetChannelTitle(-1, false), QStringLiteral("None"));
        // A number given as a title reads back empty; channel 30, set before the load but absent
        // from the file, falls back to "CH30"; and the load replaces the live text of 65 with "
        // OFF".
        QCOMPARE(m_store->GetChannelTitle(66, false), QString());
        QCOMPARE(m_store->GetChannelTitle(30, false), QStringLiteral("CH30"));
        QCOMPARE(m_store->GetChannelText(65), QStringLiteral(" OFF"));

        // Empty group 300 and the non-numeric key "x" are gone, while the empty "Parameter" group
        // 274 stays.
        QCOMPARE(m_store->GetGroupKeys(), (QList<int> { 274, 301, 4095 }));
        // Group 4095 keeps its listed 5 and 3 first, then the other channels from 1 to 256 in
        // order: 1, 2, 4, 6, 7 and so on up to 256.
        QCOMPARE(m_store->GetGroupConfig(4095).channels, channelsFrom(6, 256, { 5, 3, 1, 2, 4 }));
        QCOMPARE(m_store->GetGroupTitle(301), QStringLiteral("Unnamed"));
        // Group 301 has a number for its name and reads "Unnamed"; of its entries the duplicate 12
        // stays, while the string and the fraction leave a single 0 between them.
        QCOMPARE(m_store->GetGroupConfig(301).channels, (QList<int> { 12, 0, 12 }));
    }

    void groupEditing()
    {
        m_sandbox->writeTitles({});
        m_store = std::make_unique<DataStore>();
        QSignalSpy spy(m_store.get(), &DataStore::GroupUpdate);

        m_store->AddChannelToGroup(300, 5);
        // Adding the same channel again and adding channel -1 emit nothing; only the first add
        // signals, with group 300, and creates the group as "Unnamed".
        m_store->AddChannelToGroup(300, 5);
        m_store->AddChannelToGroup(300, -1);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 300);
        QCOMPARE(m_store->GetGroupTitle(300), QStringLiteral("Unnamed"));
        QCOMPARE(m_store->GetGroup(5), 300);

        m_store->SetGroupTitle(300, QStringLiteral("Loads"));
        // Renaming the group and removing channel 6, which it does not hold, together add one
        // signal.
        m_store->RemoveChannelFromGroup(300, 6);
        QCOMPARE(spy.count(), 2);
        m_store->RemoveChannelFromGroup(300, 5);
        QCOMPARE(spy.count(), 3);
        QCOMPARE(m_store->GetGroup(5), 4095);

        // Asking for a group that does not exist leaves an empty one that the next save drops.
        QCOMPARE(m_store->GetGroupTitle(999), QStringLiteral("Unnamed"));
        QVERIFY(m_store->GetGroupKeys().contains(999));
        QVERIFY(m_store->SaveChannels(DataFiles::cChannels));
        QCOMPARE(m_store->GetGroupKeys(), (QList<int> { 300, 4095 }));
    }

    // Records created by a lookup are saved, but only for the channels of the bus.
    void savedRecords()
    {
        m_sandbox->writeTitles({});
        m_store = std::make_unique<DataStore>();
        m_store->GetChannelText(200);
        m_store->GetChannelText(5000);
        m_store->GetChannelTitle(-7, false);
        QVERIFY(m_store->SaveChannels(DataFiles::cChannels));
        const QJsonObject channels
            = QJsonDocument::fromJson(m_sandbox->home.read(DataFiles::cChannels))
                  .object()["channels"]
                  .toObject();
        // A record made by a lookup is saved under the title "CH" plus its number, the same form
        // channel 30 takes after a load.
        QCOMPARE(channels["200"].toString(), QStringLiteral("CH200"));
        QVERIFY(!channels.contains("5000"));
        QVERIFY(!channels.contains("-7"));
    }

    void failedSaveKeepsTheOldFile()
    {
        m_sandbox->writeTitles({});
        m_store = std::make_unique<DataStore>();
        QVERIFY(m_store->SaveChannels(DataFiles::cChannels));
        const QByteArray before = m_sandbox->home.read(DataFiles::cChannels);
        m_store->SetChannelTitle(65, QStringLiteral("Changed"));

        bool saved = true;
        QTest::ignoreMessage(QtWarningMsg, "Error writing data headings. Reverting..");
        {
            // The limit is in force only inside these braces, so the save fails under it and the
            // checks after it run without it.
            FileSizeLimit limit(16);
            saved = m_store->SaveChannels(DataFiles::cChannels);
        }
        QVERIFY(!saved);
        // The old file is unchanged, and no other file starting with "headings" is left beside it.
        QCOMPARE(m_sandbox->home.read(DataFiles::cChannels), before);
        QCOMPARE(QDir(m_sandbox->home.path()).entryList({ "headings*" }, QDir::Files),
                 QStringList { "headings.json" });
    }

    void directoryInTheWay()
    {
        m_sandbox->writeTitles({});
        m_store = std::make_unique<DataStore>();
        // A directory takes the file's name; the save must fail with a warning and leave the
        // directory as it is.
        QVERIFY(QDir(m_sandbox->home.path()).mkdir(QStringLiteral("blocked.json")));
        QTest::ignoreMessage(QtWarningMsg, "Unable to open data headings.");
        QVERIFY(!m_store->SaveChannels(QStringLiteral("blocked.json")));
        QVERIFY(QFileInfo(m_sandbox->home.file(QStringLiteral("blocked.json"))).isDir());
    }

private:
    std::unique_ptr<StoreSandbox> m_sandbox;
    std::unique_ptr<DataStore> m_store;
};

QTEST_GUILESS_MAIN(TestTitlesFile)
#include "tst_titlesfile.moc"
