#include "fuzz/OffTheMachine.h"

#include "data/Seams.h"

#include <QDir>
#include <QFile>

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

// A home that could not be made would put the stand-ins below the working directory.
QString madeHome(const QTemporaryDir &home)
{
    if (!home.isValid())
        qFatal("OffTheMachine: no home: %s", qPrintable(home.errorString()));
    return home.path();
}

} // namespace

OffTheMachine::OffTheMachine()
    : m_standIns(madeHome(m_home))
{
    installInert();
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
