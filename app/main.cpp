#include "app/Backend.h"
#include "app/StartupEnvironment.h"
#include "data/DataStore.h"
#include "data/Logger.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    std::fputs("Software start", stdout);
    std::fflush(stdout);

    StartupEnvironment::apply();
    StartupEnvironment::enterHome();

    qInstallMessageHandler(ZelvoInternalLog);
    qInfo("==========================================");
    qInfo("==              START UP                ==");
    qInfo("==========================================");

    QGuiApplication app(argc, argv);

    auto *backend = new Backend(&app);
    Q_UNUSED(backend);

    // Lives until the process ends, like every network object that will use it.
    auto *store = new DataStore();
    Q_UNUSED(store);

    return app.exec();
}
