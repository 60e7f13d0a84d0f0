/*
 * Applies the board's environment table to the process variables, then creates the home folder and
 * makes it the working directory.
 */
#include "app/StartupEnvironment.h"

#include "data/Seams.h"

#include <Variant.h>

#include <QDir>

void StartupEnvironment::apply()
{
    for (const Variant::EnvironmentSetting &setting : Variant::cDisplayEnvironment) {
        // A null value removes the variable; otherwise any value already set is kept.
        if (!setting.value)
            qunsetenv(setting.name);
        else if (!qEnvironmentVariableIsSet(setting.name))
            qputenv(setting.name, setting.value);
    }
    qputenv("LANG", "C.UTF-8");
    qputenv("QML_XHR_ALLOW_FILE_READ", "1");
}

bool StartupEnvironment::enterHome()
{
    const QString home = Home::root();
    // If creating the folder fails, setCurrent fails too and reports false.
    QDir().mkpath(home);
    return QDir::setCurrent(home);
}
