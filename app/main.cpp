#include "app/Startup.h"

#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(ZelvoPlugin)

int main(int argc, char *argv[])
{
    Startup::prepareProcess();
    QGuiApplication app(argc, argv);
    Startup startup(app);
    return app.exec();
}
