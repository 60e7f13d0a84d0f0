#pragma once

// The board's inputs that the display reads, as tools/device_inputs.txt lists them (the
// one list, which tools/device_env.sh reads for the shell tools), and their stand-ins
// below a folder: the devices and system files, the display network on loopback and the
// board's commands. The tests' fixtures, the fuzz targets and the screenshot tool make
// their stand-ins from it; the tests' checks before a child starts are in StandIns.h.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcessEnvironment>
#include <QString>

namespace StandIns {

struct Input
{
    enum Kind { Absent, File, Folder, Value, Command };
    Kind kind = Absent;
    // The environment variable (empty for a file that lies in a folder of the list), or
    // a Command's name.
    QString name;
    // The stand-in's path below the folder; a Value's value.
    QString where;
    // A File's bytes.
    QByteArray content;
};

// The list, read once; a list that cannot be read ends the program.
[[nodiscard]] const QList<Input> &inputs();

// The stand-in of the list's variable name below folder (a name not listed ends the
// program).
[[nodiscard]] QString path(const QString &folder, const QString &name);

// Makes the stand-ins below folder and points environment at them, the commands' folder
// first on PATH. A file already there is kept. Answers what could not be made, or "".
[[nodiscard]] QString make(const QString &folder, QProcessEnvironment &environment);

// The stand-ins below folder in this process's own environment, for tests that run the
// program's start-up in-process and the children that inherit it; the previous
// environment comes back after. A stand-in that cannot be made ends the program: a
// constructor cannot stop the test that holds it, which would go on with the machine's
// own inputs.
class Scoped
{
public:
    explicit Scoped(const QString &folder);
    ~Scoped();
    Scoped(const Scoped &) = delete;
    Scoped &operator=(const Scoped &) = delete;

private:
    QList<QPair<QByteArray, QByteArray>> m_saved; // name, previous value or null
};

} // namespace StandIns
