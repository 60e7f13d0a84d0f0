/*
 * Starts the display program: signal catching and process preparation run before the
 * QGuiApplication is built, then its event loop runs until shutdown.
 */
#include "app/ShutdownSignals.h"
#include "app/Startup.h"

#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(ZelvoPlugin)

int main(int argc, char *argv[])
{
    ShutdownSignals::catchSignals();
    Startup::prepareProcess();
    QGuiApplication app(argc, argv);
    Startup startup(app);
    const ShutdownSignals shutdownSignals;
    return app.exec();
}
