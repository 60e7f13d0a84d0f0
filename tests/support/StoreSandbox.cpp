#include "tests/support/StoreSandbox.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
const char kModelVariable[] = "ZELVO_DEVICE_TREE_MODEL";
}

StoreSandbox::StoreSandbox()
    : m_previousModelPath(qgetenv(kModelVariable))
    , m_hadModelPath(qEnvironmentVariableIsSet(kModelVariable))
{
    qputenv(kModelVariable, QFile::encodeName(home.file(QStringLiteral("device-tree-model"))));
    // The kernel ends the text with a NUL.
    home.write(QStringLiteral("device-tree-model"), QByteArray("Test Board", 11));
}

StoreSandbox::~StoreSandbox()
{
    if (m_hadModelPath)
        qputenv(kModelVariable, m_previousModelPath);
    else
        qunsetenv(kModelVariable);
}

QJsonObject StoreSandbox::defaultConfig()
{
    QFile file(DataFiles::cDefaultConfig);
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

QJsonObject StoreSandbox::minimalConfig(const QJsonArray &pages, const QJsonObject &mobPage)
{
    return QJsonObject {
        { QStringLiteral("orientation"), QStringLiteral("portrait") },
        { QStringLiteral("numberofpages"), pages.size() },
        { QStringLiteral("pagedefinitions"), pages },
        { QStringLiteral("showalarm"), false },
        { QStringLiteral("showmob"), false },
        { QStringLiteral("mobpage"), mobPage.isEmpty() ? page({}) : mobPage },
    };
}

QJsonObject StoreSandbox::page(const QJsonArray &fields)
{
    return QJsonObject {
        { QStringLiteral("pagenumber"), 0 },
        { QStringLiteral("numberoffields"), fields.size() },
        { QStringLiteral("fielddefinitions"), fields },
    };
}

void StoreSandbox::writeConfig(const QJsonObject &config) const
{
    home.write(DataFiles::cConfig, QJsonDocument(config).toJson());
}

void StoreSandbox::writeTitles(const QJsonObject &titles) const
{
    home.write(DataFiles::cChannels, QJsonDocument(titles).toJson());
}

QJsonObject StoreSandbox::readConfig() const
{
    return QJsonDocument::fromJson(home.read(DataFiles::cConfig)).object();
}
