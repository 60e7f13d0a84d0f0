#pragma once

// The temporary log's move into the dated log, once the clock has been set from the
// network. Into a day with no dated log yet the move is a rename. Otherwise it is a copy
// whose start in the dated log is noted in "temp.log.move" before the copy's first byte,
// so that a copy cut half-way (a power cut, a kill, a take-back the disk refused) is
// finished or undone by the next try instead of appended again. The temporary log goes
// once its lines stand on the disk, and its note after it.
//
// A note describes the copy of one temporary log, and stands only beside it: a note with
// no temporary log beside it belongs to a copy that has ended. Such a note goes before a
// new temporary log takes its first line, so that it never acts on a later one; nothing in
// a temporary log tells it from the next (its first lines and their times repeat from
// start to start, and its inode number is handed on at once), but the order of the files
// on the disk does.
//
// Not thread-safe: the log writer calls it under its lock.

#include "data/LogLineEnds.h"

#include <QString>

#include <functional>
#include <memory>

class TemporaryLogMove
{
public:
    // Whether a try is made at once (when the clock is set), or only once due: once the disk
    // could take it, and after a refusal that the room check did not foresee, a minute or
    // more room later.
    enum class Try { Now, WhenDue };

    // Records in cutLineEnds how the logs it moves into end.
    explicit TemporaryLogMove(CutLineEnds &cutLineEnds);
    ~TemporaryLogMove();
    TemporaryLogMove(const TemporaryLogMove &) = delete;
    TemporaryLogMove &operator=(const TemporaryLogMove &) = delete;

    // Moves the temporary log's lines into today's dated log (todaysLog, asked only when a
    // try is made), or into the one where a cut copy began. True once they stand there, or
    // there are none; false when the disk refused the try or it was not due.
    bool run(Try when, const std::function<QString()> &todaysLog);

    // Whether the next line may go to path. Before a temporary log that does not stand yet
    // takes a line, the note of an ended copy goes (and its removal reaches the disk):
    // false while one stands that the disk would not remove, and the line must go
    // elsewhere. The removal of such a note is tried again before every line.
    [[nodiscard]] bool mayWriteTo(const QString &path);

    // Forgets the refusals, as at process start.
    void reset();

private:
    struct RefusedTry;
    struct Note;

    bool copy(const Note &note);
    bool recordRefusal();
    bool clearEndedNote();

    CutLineEnds &m_cutLineEnds;
    // The last try that the disk refused although the room check let it through.
    std::unique_ptr<RefusedTry> m_refused;
    // The note of an ended copy stands: the disk would not remove it.
    bool m_endedNoteStands = false;
};
