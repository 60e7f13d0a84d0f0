#pragma once

#include "data/Seams.h"

#include <QString>
#include <QTemporaryDir>

// A temporary home for a benchmark, with the machine left alone: the home is the working
// directory, no external command runs, the disk is not synced after every save, and the
// board's serial port, GPIO chips and I2C bus are looked for inside the home (absent).
class BenchHome
{
public:
    BenchHome();
    ~BenchHome();
    BenchHome(const BenchHome &) = delete;
    BenchHome &operator=(const BenchHome &) = delete;

    [[nodiscard]] QString path() const { return m_dir.path(); }
    [[nodiscard]] QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    class NoCommands final : public CommandRunner
    {
    public:
        Result run(const QString &, const QStringList &, int) override { return { true, true, 0, {} }; }
    };
    class NoSync final : public DiskSync
    {
    public:
        void syncAll() override {}
    };

    QTemporaryDir m_dir;
    NoCommands m_commands;
    NoSync m_sync;
};
