#pragma once

// How the log's files end, as the log writer and the temporary log's move leave them.

#include <QByteArray>
#include <QSet>
#include <QString>

// How a write of whole lines ended.
enum class WriteEnd {
    Whole,
    TakenBack, // refused in part, and the file is as it was before
    Cut, // refused in part, and what the disk took stays: the file ends in a cut line
};

// The logs that end in a cut line which could not be taken back (the disk refused that
// too). The next line written to one begins with a line feed, so that the cut part stands
// as a line of its own and no later line runs on from it.
class CutLineEnds
{
public:
    [[nodiscard]] QByteArray lead(const QString &path) const
    {
        return m_paths.contains(path) ? QByteArrayLiteral("\n") : QByteArray();
    }
    void record(const QString &path, WriteEnd end)
    {
        if (end == WriteEnd::Whole)
            m_paths.remove(path);
        else if (end == WriteEnd::Cut)
            m_paths.insert(path);
    }
    // The file at from is now at to.
    void moved(const QString &from, const QString &to)
    {
        record(to, m_paths.remove(from) ? WriteEnd::Cut : WriteEnd::Whole);
    }
    void clear() { m_paths.clear(); }

private:
    QSet<QString> m_paths;
};
