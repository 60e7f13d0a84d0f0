#include "tests/support/StoreSandbox.h"

#include "tests/support/StandIns.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
const char kModelVariable[] = "ZELVO_DEVICE_TREE_MODEL";
}

// Whether the variable was set is kept apart from its value, because set-but-empty and unset must
// be restored differently.
StoreSandbox::StoreSandbox()
    : m_previousModelPath(qgetenv(kModelVariable))
    , m_hadModelPath(qEnvironmentVariableIsSet(kModelVariable))
{
    // The stand-in of the list, with its text, which the kernel ends with a NUL.
    const QString model = StandIns::path(home.path(), QString::fromLatin1(kModelVariable));
    qputenv(kModelVariable, QFile::encodeName(model));
    // The file is written only when the list holds an input of exactly this name. The path is made
    // relative because write() takes paths relative to the home.
    for (const StandIns::Input &input : StandIns::inputs()) {
        if (input.name == QLatin1String(kModelVariable))
            home.write(QDir(home.path()).relativeFilePath(model), input.content);
    }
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
    // The open is not checked: an unreadable file reads empty and yields an empty object.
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
    // A missing or unparsable file gives an empty object.
    return QJsonDocument::fromJson(home.read(DataFiles::cConfig)).object();
}
