#pragma once

// Counts the saves of the files in one folder, by whichever process: a file put in place
// by a rename (every save that survives a power cut ends so) or closed after writing under
// its own name. The kernel reports each one (inotify), so nothing is traced or timed and
// nothing is missed however fast the saves come.

#include <QHash>
#include <QString>

class SaveCounter
{
public:
    // A folder that cannot be watched leaves every count -1 and says why in failure():
    // the test checks that before it acts, since a constructor cannot stop it.
    explicit SaveCounter(const QString &folder);
    ~SaveCounter();
    SaveCounter(const SaveCounter &) = delete;
    SaveCounter &operator=(const SaveCounter &) = delete;

    // How often the file of this name was saved since construction, up to now; -1 when
    // the kernel dropped events (its queue overflowed) and so the count is not known.
    [[nodiscard]] int count(const QString &name);
    // Empty while the folder is watched.
    [[nodiscard]] QString failure() const { return m_failure; }

private:
    void readEvents();

    int m_fd = -1;
    bool m_overflowed = false;
    QString m_failure;
    QHash<QString, int> m_saves;
};
