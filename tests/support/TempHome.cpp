/*
 * Creates a temporary folder, points ZELVO_HOME and the working directory at it, and restores both
 * in the destructor. Its file helpers resolve paths relative to it.
 */
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TempHome::TempHome()
    : m_previousHome(qgetenv("ZELVO_HOME")),
      m_hadHome(qEnvironmentVariableIsSet("ZELVO_HOME")),
      m_previousDir(QDir::currentPath())
{
    qputenv("ZELVO_HOME", QFile::encodeName(m_dir.path()));
    QDir::setCurrent(m_dir.path());
}

TempHome::~TempHome()
{
    QDir::setCurrent(m_previousDir);
    if (m_hadHome)
        qputenv("ZELVO_HOME", m_previousHome);
    else
        qunsetenv("ZELVO_HOME");
}

QString TempHome::file(const QString &relative) const
{
    return QDir(m_dir.path()).filePath(relative);
}

QByteArray TempHome::read(const QString &relative) const
{
    QFile f(file(relative));
    // A missing file and an empty file both read as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool TempHome::write(const QString &relative, const QByteArray &content) const
{
    const QString path = file(relative);
    // Parent folders are created first, so nested relative paths can be written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // The result is true only when every byte was written.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}
