#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh home folder for one test: $ZELVO_HOME points at it and it is the working
// directory; both are restored afterwards.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    [[nodiscard]] QString path() const { return m_dir.path(); }
    // Absolute path of a file relative to the home.
    [[nodiscard]] QString file(const QString &relative) const;
    [[nodiscard]] QByteArray read(const QString &relative) const;
    bool write(const QString &relative, const QByteArray &content) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previousHome;
    bool m_hadHome = false;
    QString m_previousDir;
};
