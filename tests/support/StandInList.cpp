#include "tests/support/StandInList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>

#include <cctype>

namespace StandIns {

namespace {

// CONTENT of the list: "\n" a line end, "\0" a NUL byte, "\\" a backslash.
QByteArray unescape(const QByteArray &text)
{
    // Example: the text a\nb, with a real backslash, gives three bytes: a, a line end, b. A
    // backslash before any other character gives that character, and a backslash at the very end
    // is kept.
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != '\\' || i + 1 == text.size()) {
            bytes.append(text.at(i));
            continue;
        }
        const char next = text.at(++i);
        bytes.append(next == 'n' ? '\n' : next == '0' ? '\0' : next);
    }
    return bytes;
}

QList<Input> readList()
{
    QFile file(QStringLiteral(ZELVO_DEVICE_INPUTS));
    // Without the list no stand-in is known: nothing could keep a test off the machine.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("StandIns: cannot read the list %s", ZELVO_DEVICE_INPUTS);
    // Any kind word not in this map makes the line fatal below.
    static const QMap<QByteArray, Input::Kind> kinds {
        { "absent", Input::Absent }, { "file", Input::File },       { "folder", Input::Folder },
        { "value", Input::Value },   { "command", Input::Command },
    };
    QList<Input> list;
    while (!file.atEnd()) {
        // trimmed() drops the line end and the indentation, so a File's content also loses any
        // white space at the end of the line.
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // NAME KIND WHERE [CONTENT: the rest of the line]
        QList<QByteArray> fields;
        qsizetype at = 0;
        // Splits off at most three fields separated by white space; at then lies on the first
        // character of the rest, which is the content.
        while (fields.size() < 3 && at < line.size()) {
            qsizetype end = at;
            while (end < line.size() && !std::isspace(uchar(line.at(end))))
                ++end;
            fields << line.mid(at, end - at);
            at = end;
            while (at < line.size() && std::isspace(uchar(line.at(at))))
                ++at;
        }
        // Example: "- file sys/temp 42\n" gives an unnamed File at sys/temp whose bytes are 42 and
        // a line end. Fewer than three fields, or an unknown kind, is fatal.
        if (fields.size() < 3 || !kinds.contains(fields.at(1)))
            qFatal("StandIns: not an input of the list %s: %s", ZELVO_DEVICE_INPUTS,
                   line.constData());
        Input input;
        input.kind = kinds.value(fields.at(1));
        // A "-" stands for no environment variable.
        input.name = fields.at(0) == "-" ? QString() : QString::fromUtf8(fields.at(0));
        input.where = QString::fromUtf8(fields.at(2));
        // Content is kept only for a File; for other kinds the rest of the line is ignored.
        if (input.kind == Input::File)
            input.content = unescape(line.mid(at));
        list << input;
    }
    return list;
}

} // namespace

const QList<Input> &inputs()
{
    // A function-local static, so the list is read on first use and shared by every later call.
    static const QList<Input> list = readList();
    return list;
}

QString path(const QString &folder, const QString &name)
{
    for (const Input &input : inputs()) {
        // The first entry with this name and a path on disk wins; Value and Command entries of the
        // same name are passed over.
        if (input.name == name && input.kind != Input::Value && input.kind != Input::Command)
            return QDir(folder).filePath(input.where);
    }
    // qFatal ends the program, so no value is returned after the loop.
    qFatal("StandIns: %s is no path of the list %s", qPrintable(name), ZELVO_DEVICE_INPUTS);
}

QString make(const QString &folder, QProcessEnvironment &environment)
{
    const QDir dir(folder);
    for (const Input &input : inputs()) {
        const QString where = dir.filePath(input.where);
        switch (input.kind) {
        // Absent makes only the parent folder: the path itself stays missing, though its variable
        // is still pointed at it below.
        case Input::Absent:
            if (!QDir().mkpath(QFileInfo(where).path()))
                return QStringLiteral("cannot make the folder of ") + where;
            break;
        case Input::File: {
            if (!QDir().mkpath(QFileInfo(where).path()))
                return QStringLiteral("cannot make the folder of ") + where;
            QFile file(where);
            // A file that already exists is left as it is, so a test can put its own content there
            // first.
            if (!file.exists()
                && !(file.open(QIODevice::WriteOnly)
                     && file.write(input.content) == input.content.size()))
                return QStringLiteral("cannot write ") + where;
            break;
        }
        case Input::Folder:
            if (!QDir().mkpath(where))
                return QStringLiteral("cannot make ") + where;
            break;
        // A Value sets its variable to the listed text and skips the path variable that is set at
        // the end of the loop.
        case Input::Value:
            environment.insert(input.name, input.where);
            continue;
        case Input::Command: {
            const QString standInFolder = QFileInfo(where).path();
            // The script only appends the time, its name and its arguments to commands.log in
            // folder, which shows which commands were run.
            QFile script(where);
            if (!QDir().mkpath(standInFolder) || !script.open(QIODevice::WriteOnly))
                return QStringLiteral("cannot write ") + where;
            // As tools/device_env.sh writes it.
            script.write(QStringLiteral("#!/bin/sh\necho \"$(date +%T) %1 $*\" >> \"%2\"\n")
                             .arg(input.name, dir.filePath(QStringLiteral("commands.log")))
                             .toUtf8());
            script.close();
            // Executable for the owner, as running the script through PATH needs.
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            const QStringList path = environment.value(QStringLiteral("PATH"))
                                         .split(QLatin1Char(':'), Qt::SkipEmptyParts);
            // Put in front only when it is not already first, so commands sharing one folder, or a
            // second make(), add it once. Commands in different folders each go in front, so the
            // last one listed comes first.
            if (path.value(0) != standInFolder)
                environment.insert(QStringLiteral("PATH"),
                                   (QStringList { standInFolder } + path).join(QLatin1Char(':')));
            // A command sets no environment variable of its own.
            continue;
        }
        }
        if (!input.name.isEmpty())
            environment.insert(input.name, where);
    }
    return {};
}

Scoped::Scoped(const QString &folder)
{
    // Starts from this process's environment, so afterwards only PATH and the listed variables
    // differ.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString failure = make(folder, environment);
    if (!failure.isEmpty())
        qFatal("StandIns: no stand-ins below %s: %s", qPrintable(folder), qPrintable(failure));
    // PATH, plus each named variable except commands' names, which make() sets no variable for.
    QStringList names { QStringLiteral("PATH") };
    for (const Input &input : inputs()) {
        if (!input.name.isEmpty() && input.kind != Input::Command)
            names << input.name;
    }
    for (const QString &name : names) {
        const QByteArray key = name.toUtf8();
        // An unset variable is saved as a null QByteArray, which the destructor takes as "unset it
        // again".
        m_saved << qMakePair(key, qEnvironmentVariableIsSet(key) ? qgetenv(key) : QByteArray());
        // Every name is overwritten; a name that environment lacks is set to an empty value.
        qputenv(key, environment.value(name).toLocal8Bit());
    }
}

Scoped::~Scoped()
{
    // A null saved value unsets the variable; any other saved value is put back.
    for (const auto &[name, value] : m_saved) {
        if (value.isNull())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
}

} // namespace StandIns
