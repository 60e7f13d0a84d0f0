#include "fuzz/OffTheMachine.h"

#include "data/Seams.h"
#include "tests/support/StandIns.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <cstdio>
#include <cstdlib>

namespace {

// Whatever an input asks for: no quit, no restart, no boot-loader tool, no sync of the
// fuzzer's disks.
class InertLifecycle final : public AppLifecycle
{
public:
    void quit() override { }
    void exit(int) override { }
};
class InertSync final : public DiskSync
{
public:
    void syncAll() override { }
};
class InertCommands final : public CommandRunner
{
public:
    Result run(const QString &, const QStringList &, int) override { return {}; }
};

void installInert()
{
    // Installed for the rest of the process: the stores are not destroyed before it ends.
    static InertLifecycle lifecycle;
    static InertSync sync;
    static InertCommands commands;
    AppLifecycle::install(&lifecycle);
    DiskSync::install(&sync);
    CommandRunner::install(&commands);
}

} // namespace

OffTheMachine::OffTheMachine()
{
    installInert();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString failure
        = m_home.isValid() ? StandIns::make(m_home.path(), environment) : m_home.errorString();
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "OffTheMachine: no stand-ins below %s: %s\n",
                     qPrintable(m_home.path()), qPrintable(failure));
        std::abort();
    }
    QStringList names { QStringLiteral("PATH") };
    for (const StandIns::Input &input : StandIns::inputs()) {
        if (!input.name.isEmpty() && input.kind != StandIns::Input::Command)
            names << input.name;
    }
    for (const QString &name : names)
        qputenv(name.toUtf8().constData(), environment.value(name).toLocal8Bit());
    qputenv("ZELVO_HOME", QFile::encodeName(m_home.path()));
}

InHome::InHome(const OffTheMachine &machine)
    : m_previous(QDir::currentPath())
{
    QDir::setCurrent(machine.home());
}

InHome::~InHome()
{
    QDir::setCurrent(m_previous);
}
