// WebRequestHandler: the keys that act on the display.

#include "web/WebRequestHandler.h"

#include "app/Statistics.h"
#include "data/DataStore.h"
#include "data/Logger.h"
#include "data/SafeSave.h"
#include "data/Seams.h"
#include "data/SharedTables.h"
#include "web/PromisedAction.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace {

// Delays in milliseconds before the deferred actions below. They run from the event loop, so each
// starts only after the current handler has returned its response text.
constexpr int kFactoryResetDelayMs = 250;
constexpr int kHeadingResetDelayMs = 10;
constexpr int kFirmwareQuitDelayMs = 500;
constexpr int kQuitDelayMs = 250;

// The four backlight levels the store knows: High, Medium-High, Low-Medium, Low.
constexpr int kLightingLevels[] = { 0, 4, 2, 1 };

// Firmware packages come from the web server's upload folder; the installer after the
// quit takes "uploads/Zelvo.zip". The cap is the one of a package from the network.
const QString kUploadFolder = QStringLiteral("www/uploads/");
// Relative to the working directory; RequestFirmware creates it with mkpath when it is missing.
const QString kInstallFolder = QStringLiteral("./uploads");
const QString kInstallFile = QStringLiteral("./uploads/Zelvo.zip");
// 64 MiB, that is 67,108,864 bytes. readPackage checks it against both the file's reported size
// and the bytes actually read.
constexpr qint64 kMaxPackageBytes = 64 * 1024 * 1024;
// The first four bytes that every accepted package must begin with; readPackage compares them with
// startsWith.
const QByteArray kZipSignature("PK\x03\x04", 4);

// A linear scan of the four known levels: 4 gives true, while 3 or 5 give false.
bool isLightingLevel(int level)
{
    for (const int known : kLightingLevels) {
        if (level == known)
            return true;
    }
    return false;
}

// A plain file name of a ZIP archive: nothing that leads out of the upload folder.
bool isPackageName(const QString &name)
{
    // Any slash, any "..", and an embedded NUL are refused, so the name joined to kUploadFolder
    // stays a direct entry of that folder. The suffix test is case-sensitive ("fw.ZIP" is
    // refused), and an empty name fails it.
    return name.endsWith(QLatin1String(".zip")) && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1String("..")) && !name.contains(QChar(0));
}

// The package's bytes: a regular file (no link) within the cap that starts like a ZIP
// archive; null otherwise.
QByteArray readPackage(const QString &path)
{
    const QFileInfo info(path);
    // The link test comes first because QFileInfo::isFile also answers true for a link to a file.
    // The size test keeps an oversized file from being opened at all.
    if (info.isSymLink() || !info.isFile() || info.size() > kMaxPackageBytes)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Reading one byte past the cap lets the size test below catch a file that grew after the
    // QFileInfo check, instead of quietly cutting it.
    QByteArray bytes = file.read(kMaxPackageBytes + 1);
    if (bytes.size() > kMaxPackageBytes || !bytes.startsWith(kZipSignature))
        return {};
    return bytes;
}

} // namespace

// Every handler here returns the whole length of response, including any text it already held; a
// refused key returns the text refusedFromWebPage put there, and nothing else runs.
int WebRequestHandler::RequestReset(Pairs &, QString &response)
{
    if (refusedFromWebPage(Request::cReset, response))
        return int(response.size());
    const QString text = QStringLiteral("Factory reset successful.");
    response += text;
    // The pointer and the text are captured by value, so the deferred action reads no members of
    // this handler when it runs.
    DataStore *store = m_store;
    // Logged as the reset begins, as the first line of the shut-down it leads to. A reset
    // done meanwhile (an earlier request, the menu, the display network) kept this answer.
    PromisedAction::runLater(kFactoryResetDelayMs, this, [store, text] {
        if (store && store->FactoryResetDone())
            return;
        AppLifecycle::beginShutDown();
        qInfo().noquote() << text;
        if (store)
            store->DoFactoryReset();
    });
    return int(response.size());
}

int WebRequestHandler::RequestVersion(Pairs &, QString &response)
{
    // Without a store, softwareVersion is answered instead.
    response += m_store ? m_store->GetSoftwareVersion() : softwareVersion;
    return int(response.size());
}

int WebRequestHandler::RequestLighting(Pairs &pairs, QString &response)
{
    bool ok = false;
    // Base 10 refuses empty text and hex such as "0x4"; "04" gives 4.
    const int level = pairs.value(Request::cLighting).toInt(&ok, 10);
    if (ok && isLightingLevel(level)) {
        if (m_store)
            m_store->SetLightingLevel(static_cast<unsigned char>(level),
                                      QStringLiteral("Webserver"));
        // The success text is given even without a store, when nothing was set.
        response += QStringLiteral("Lighting set to level: %1").arg(level);
    } else {
        const QString text = QStringLiteral("Could not parse selected lighting level.");
        qWarning().noquote() << text;
        response += text;
    }
    return int(response.size());
}

int WebRequestHandler::RequestFirmware(Pairs &pairs, QString &response)
{
    if (refusedFromWebPage(Request::cFirmware, response))
        return int(response.size());

    const QString name = pairs.value(Request::cFirmware);
    const QByteArray package
        = isPackageName(name) ? readPackage(kUploadFolder + name) : QByteArray();
    QString failure;
    if (package.isEmpty())
        failure = QStringLiteral("Failed to upgrade firmware, could not find firmware file.");
    else if (!QDir().mkpath(kInstallFolder))
        failure = QStringLiteral("Failed to create uploads directory.");
    else if (SafeSave::write(kInstallFile, package) != SafeSave::Result::Ok)
        failure = QStringLiteral("Failed to upgrade firmware, could not copy firmware file.");
    // The first failing step decides the text and the later steps are skipped; an empty failure
    // means the package was read and written.
    if (!failure.isEmpty()) {
        qWarning().noquote() << failure;
        response += failure;
        return int(response.size());
    }

    response += QStringLiteral("Firmware file found. Display will reset to perform installation.");
    // The quit is deferred by kFirmwareQuitDelayMs; the package is already written to kInstallFile
    // by then.
    PromisedAction::runLater(kFirmwareQuitDelayMs, QCoreApplication::instance(), [] {
        AppLifecycle::quitBecause(
            QStringLiteral("Display reset to perform installation of new firmware."));
    });
    return int(response.size());
}

int WebRequestHandler::RequestSplash(Pairs &pairs, QString &response)
{
    // Lower-cased, so "ON" or "True" match. Any other value, including empty text, turns the
    // screensaver off. "reload" adds no response text.
    const QString value = pairs.value(Request::cSplash).toLower();
    if (value == QLatin1String("reload")) {
        emit WRH_ReloadScreensaverImage();
    } else if (value == QLatin1String("1") || value == QLatin1String("true")
               || value == QLatin1String("enabled") || value == QLatin1String("on")) {
        emit WRH_ToggleScreensaver(true);
        response += QStringLiteral("Screensaver was toggled on.");
    } else {
        emit WRH_ToggleScreensaver(false);
        response += QStringLiteral("Screensaver was toggled off.");
    }
    return int(response.size());
}

int WebRequestHandler::RequestReload(Pairs &pairs, QString &response)
{
    // The value goes to Update as given but is escaped in the echoed reply, so it shows as text in
    // HTML.
    const QString value = pairs.value(Request::cReload);
    emit Update(value);
    response += QStringLiteral("Reloading ") + value.toHtmlEscaped();
    return int(response.size());
}

int WebRequestHandler::RequestPage(Pairs &pairs, QString &response)
{
    // Matching is case-sensitive: "Next" falls through to the number parse and gets "Invalid page
    // number.". Any integer, 0 and negatives included, is passed on with no range check here.
    const QString value = pairs.value(Request::cPage);
    if (value == QLatin1String("next")) {
        emit WRH_ChangeToAdjacentPage(true);
        response += QStringLiteral("Next page");
    } else if (value == QLatin1String("prev")) {
        emit WRH_ChangeToAdjacentPage(false);
        response += QStringLiteral("Prev page");
    } else {
        bool ok = false;
        const int page = value.toInt(&ok, 10);
        if (ok) {
            emit WRH_ChangeToPage(page);
            const QString text = QStringLiteral("Set display to page number: %1").arg(page);
            qInfo().noquote() << text;
            response += text;
        } else {
            const QString text = QStringLiteral("Invalid page number.");
            qWarning().noquote() << text;
            response += text;
        }
    }
    return int(response.size());
}

int WebRequestHandler::RequestHeadingReset(Pairs &, QString &response)
{
    if (refusedFromWebPage(Request::cHeadingReset, response))
        return int(response.size());
    DataStore *store = m_store;
    // With this as the context object, Qt drops the callback if the handler is destroyed first.
    // The defaults are loaded and then saved over the channels file; a failed load saves nothing.
    // The response goes out before the outcome is known.
    QTimer::singleShot(kHeadingResetDelayMs, this, [store] {
        if (!store)
            return;
        if (!store->LoadChannels(DataFiles::cDefaultChannels)) {
            qWarning("Failed to load default channel titles.");
            return;
        }
        if (store->SaveChannels(DataFiles::cChannels))
            qInfo("Successfully reset to default channel titles.");
        else
            qWarning("Failed to reset channel titles to default.");
    });
    response += QStringLiteral("channel titles reset request received");
    return int(response.size());
}

int WebRequestHandler::RequestBearingMode(Pairs &pairs, QString &response)
{
    // Only the exact text "magnetic" chooses magnetic; "Magnetic", other text or nothing chooses
    // true bearing.
    const bool magnetic = pairs.value(Request::cBearingMode) == QLatin1String("magnetic");
    if (m_store)
        m_store->SetBearingMode(magnetic);
    response += QStringLiteral("Bearing mode set to ")
        + (magnetic ? QStringLiteral("magnetic.") : QStringLiteral("true."));
    return int(response.size());
}

int WebRequestHandler::toggelTestPage(Pairs &pairs, QString &response)
{
    // Only the exact text "true" turns the test page on. No response text is added.
    emit WRH_ToggleTest(pairs.value(Request::cTest) == QLatin1String("true"));
    return int(response.size());
}

int WebRequestHandler::uploadSource(Pairs &, QString &response)
{
    if (refusedFromWebPage(Request::cSource, response))
        return int(response.size());
    // This timer has no context object, so the quit runs even if the handler is gone by then.
    QTimer::singleShot(kQuitDelayMs, [] {
        AppLifecycle::quitBecause(QStringLiteral("Display quits on the web key qtlibrary."));
    });
    return int(response.size());
}

int WebRequestHandler::resetDevice(Pairs &pairs, QString &response)
{
    if (refusedFromWebPage(Request::cResetDevice, response))
        return int(response.size());
    // Only "runtime" and "log" act; any other value returns with the response unchanged.
    const QString value = pairs.value(Request::cResetDevice);
    if (value == QLatin1String("runtime")) {
        (void)Statistics::ResetRunningTime();
    } else if (value == QLatin1String("log")) {
        // The critical log is removed and lighting overdrive cleared before the log folder is
        // emptied.
        QFile::remove(Home::resolve(LOG_NAME_CRITICAL));
        if (m_store)
            m_store->SetLightingOverdrive(false);
        QDir logs(Home::resolve(LOG_FOLDER));
        // QDir::Files lists only the regular files at the folder's top level, so subfolders stay.
        // A failed removal is ignored.
        for (const QString &file : logs.entryList(QDir::Files))
            logs.remove(file);
    }
    return int(response.size());
}

int WebRequestHandler::PICBootload(Pairs &, QString &response)
{
    if (refusedFromWebPage(Request::cPICBootload, response))
        return int(response.size());
    // The only work after the web-page check is the signal; it adds no response text.
    emit WRH_bootload();
    return int(response.size());
}
