#pragma once

#include <QByteArray>
#include <QString>

// Gathers the bytes of one HTTP request until it can be answered. Most requests are
// answered from their first read. One whose query asks for a key that resets, restarts,
// installs or deletes waits for its whole header block (up to the empty line), so that
// the check for a browser's headers sees every header line, even those that come in a
// later segment. A header block that does not end within the byte cap or the time-out
// leaves the request unverified, and it is then answered as one from a web page.
class HttpRequestReader
{
public:
    explicit HttpRequestReader(qsizetype maxBytes = 0);

    // Takes the bytes of one read, at most room() of them; true once the request can be
    // answered.
    bool add(const QByteArray &bytes);
    // The time is up: the request is answered with what has arrived.
    void expire();

    [[nodiscard]] qsizetype room() const { return m_maxBytes - m_bytes.size(); }
    [[nodiscard]] const QByteArray &bytes() const { return m_bytes; }
    // The query of the request, as the listener cuts it.
    [[nodiscard]] QString query() const;
    // Treated as coming from a web page: its headers say so, or they could not all be
    // seen although the query needed them.
    [[nodiscard]] bool fromWebPage() const;

    // Whether request holds its whole header block: a line after the request line that
    // is empty but for white space, ended by LF.
    [[nodiscard]] static bool hasHeaderBlock(const QByteArray &request);

private:
    QByteArray m_bytes;
    qsizetype m_maxBytes;
    bool m_firstRead = true;
    bool m_ready = false;
    bool m_unverified = false;
};
