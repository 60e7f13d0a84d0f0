#include "app/Backend.h"
#include "app/Startup.h"
#include "app/StartupEnvironment.h"
#include "data/Seams.h"
#include "tests/qml/ViewHarness.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(ZelvoPlugin)

// The views with the real back end and the application font, as the program has them.
class Setup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        const int id
            = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/RobotoMono-Bold.otf"));
        QGuiApplication::setFont(QFont(QFontDatabase::applicationFontFamilies(id).value(0), 1000));
        // Once per process: the module is closed to new types after its first import.
        qmlRegisterType<Backend>("Zelvo", 1, 0, "Backend");
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        // The store saves its files into the working directory, as the program's does; the
        // test files named on the command line are found by now.
        if (!StartupEnvironment::enterHome())
            qFatal("views: cannot enter the home %s", qPrintable(Home::root()));
        Startup::addModuleImportPath(*engine);
        auto *backend = new Backend(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("backend"), backend);
        engine->rootContext()->setContextProperty(QStringLiteral("serial"),
                                                  QStringLiteral("PNZ4471K209"));
        engine->rootContext()->setContextProperty(QStringLiteral("DEVICE_NAME"),
                                                  QStringLiteral("Dravo_IMX8"));
        engine->rootContext()->setContextProperty(QStringLiteral("harness"),
                                                  new ViewHarness(backend, engine));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(views, Setup)

#include "tst_views.moc"
