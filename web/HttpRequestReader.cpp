/*
 * Collects one request's reads under a byte cap and marks it ready at the first of these: a first
 * read whose query names no guarded key, an ended header block, a full cap, or expire(). The last
 * two also mark it unverified.
 */
#include "web/HttpRequestReader.h"

#include "web/WebRequestHandler.h"
#include "web/WebSocket.h"

HttpRequestReader::HttpRequestReader(qsizetype maxBytes)
    : m_maxBytes(maxBytes)
{
}

bool HttpRequestReader::add(const QByteArray &bytes)
{
    if (m_ready)
        return true;
    // Bytes past the cap are dropped, so m_bytes never grows beyond m_maxBytes.
    m_bytes += bytes.first(qMin(bytes.size(), room()));
    if (m_firstRead) {
        m_firstRead = false;
        if (!WebRequestHandler::RunsGuardedKey(query()))
            m_ready = true;
    }
    if (!m_ready && hasHeaderBlock(m_bytes))
        m_ready = true;
    if (!m_ready && room() <= 0) {
        m_ready = true;
        m_unverified = true;
    }
    return m_ready;
}

void HttpRequestReader::expire()
{
    if (m_ready)
        return;
    m_ready = true;
    m_unverified = true;
}

QString HttpRequestReader::query() const
{
    return WebSocket::GetHTTPQuery(QString::fromUtf8(m_bytes));
}

bool HttpRequestReader::fromWebPage() const
{
    return m_unverified || WebSocket::IsFromWebPage(m_bytes);
}

bool HttpRequestReader::hasHeaderBlock(const QByteArray &request)
{
    // The same lines as the browser check reads: split at LF, white space trimmed.
    qsizetype start = request.indexOf('\n');
    while (start >= 0) {
        const qsizetype end = request.indexOf('\n', start + 1);
        if (end < 0)
            return false;
        // Example: in "GET /?reset=1 HTTP/1.1\r\nHost: a\r\n\r\n" the last line holds only "\r",
        // which trims to empty, so this returns true.
        if (request.sliced(start + 1, end - start - 1).trimmed().isEmpty())
            return true;
        start = end;
    }
    return false;
}
