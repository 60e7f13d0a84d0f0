#pragma once

// The stand-ins of the board's inputs for tests, as tools/device_inputs.txt lists them
// (the one list, which tools/device_env.sh reads for the shell tools): the devices and
// system files the program reads, the display network on loopback and the board's
// commands, each below a folder of the test's own. Every test that starts the program,
// the bus simulator or the keypad tool starts it through start(), which fails the test
// rather than start a child with one of them left out or pointing outside its folder.

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QProcess;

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

// The list, read once; a list that cannot be read ends the test program.
[[nodiscard]] const QList<Input> &inputs();

// The stand-in of the list's variable name below folder (a name not listed ends the test
// program).
[[nodiscard]] QString path(const QString &folder, const QString &name);

// Makes the stand-ins below folder and points environment at them, the commands' folder
// first on PATH. A file already there is kept. Answers what could not be made, or "".
[[nodiscard]] QString make(const QString &folder, QProcessEnvironment &environment);

// What of the list environment leaves out: a variable unset, a path outside folder, a
// value not the list's, a command that PATH finds outside folder first. Empty when every
// input is a stand-in below folder.
[[nodiscard]] QStringList leftOut(const QProcessEnvironment &environment, const QString &folder);

// Starts program in process with the process's environment (this process's own when none
// is set) once every input of the list is a stand-in below folder; otherwise starts
// nothing. True once it has started; false after failing the current test with what was
// left out, or why it did not start: the caller must stop there.
[[nodiscard]] bool start(QProcess &process, const QString &folder, const QString &program,
                         const QStringList &arguments = {});

// The stand-ins below folder in this process's own environment, for tests that run the
// program's start-up in-process and the children that inherit it; the previous
// environment comes back after. A stand-in that cannot be made ends the test program:
// a constructor cannot stop the test that holds it, which would go on with the machine's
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
