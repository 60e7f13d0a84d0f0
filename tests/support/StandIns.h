#pragma once

// The stand-ins of the board's inputs for tests (StandInList.h: the one list,
// tools/device_inputs.txt, and the stand-ins made from it), and the check before a test
// starts a child: every test that starts the program, the bus simulator or the keypad
// tool starts it through start(), which fails the test rather than start a child with one
// of them left out or pointing outside its folder.

#include "tests/support/StandInList.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QProcess;

namespace StandIns {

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

} // namespace StandIns
