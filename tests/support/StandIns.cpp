#include "tests/support/StandIns.h"

#include "tests/support/TimeScale.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace StandIns {

namespace {

// Appending '/' after cleaning means the folder itself does not count, and neither does a sibling:
// with folder "/tmp/a", "/tmp/ab/x" is not below it, while "/tmp/a/../a/bin/x" cleans to
// "/tmp/a/bin/x" and is. A relative path never counts.
bool isBelow(const QString &path, const QString &folder)
{
    return QDir::isAbsolutePath(path)
        && QDir::cleanPath(path).startsWith(QDir::cleanPath(folder) + QLatin1Char('/'));
}

} // namespace

QStringList leftOut(const QProcessEnvironment &environment, const QString &folder)
{
    QStringList left;
    // Empty segments are dropped, so "::" or a trailing ':' adds no folder to the search.
    const QStringList path
        = environment.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const Input &input : inputs()) {
        if (input.kind == Input::Command) {
            const QString found = QStandardPaths::findExecutable(input.name, path);
            if (found.isEmpty())
                left << input.name + QStringLiteral(" not on PATH");
            else if (!isBelow(found, folder))
                left << QStringLiteral("%1 found on PATH at %2").arg(input.name, found);
            continue;
        }
        // An input of another kind with no name has nothing to look up and is not checked.
        if (input.name.isEmpty())
            continue;
        if (!environment.contains(input.name)) {
            left << input.name + QStringLiteral(" unset");
            continue;
        }
        const QString value = environment.value(input.name);
        // A Value input must match its listed value exactly; every other kind is treated as a path
        // that must lie below folder.
        if (input.kind == Input::Value ? value != input.where : !isBelow(value, folder))
            left << QStringLiteral("%1=%2").arg(input.name, value);
    }
    return left;
}

bool start(QProcess &process, const QString &folder, const QString &program,
           const QStringList &arguments)
{
    QProcessEnvironment environment = process.processEnvironment();
    // A QProcess with no environment set reports an empty one and would pass on this process's
    // own, so that is the one checked instead.
    if (environment.isEmpty())
        environment = QProcessEnvironment::systemEnvironment();
    const QStringList left = leftOut(environment, folder);
    if (!left.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("%1 not started: the machine's own inputs in its "
                                               "environment (tools/device_inputs.txt), not "
                                               "stand-ins below %2: %3")
                                    .arg(QFileInfo(program).fileName(), folder,
                                         left.join(QStringLiteral(", ")))),
                     __FILE__, __LINE__);
        return false;
    }
    // Setting the checked environment explicitly makes what the child receives the very
    // environment leftOut() accepted.
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (process.waitForStarted(scaledMs(10000)))
        return true;
    QTest::qFail(
        qPrintable(QStringLiteral("%1 not started: %2").arg(program, process.errorString())),
        __FILE__, __LINE__);
    return false;
}

} // namespace StandIns
