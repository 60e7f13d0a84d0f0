#include "data/LogBudget.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace {

// Where the lines of new sources count once the table is full of busy ones.
const QString kOtherSources = QStringLiteral("other sources");

QString keyOf(const QString &source, const QString &key)
{
    return source + QLatin1Char('\n') + key;
}

} // namespace

LogBudget::Bucket::Bucket(int burst, qint64 intervalMs, qint64 nowMs)
    : m_intervalMs(intervalMs)
    , m_capacity(burst * intervalMs)
    , m_credit(m_capacity)
    , m_refilledMs(nowMs)
{
}

void LogBudget::Bucket::refill(qint64 nowMs)
{
    if (nowMs > m_refilledMs)
        m_credit = std::min(m_capacity, m_credit + (nowMs - m_refilledMs));
    m_refilledMs = nowMs;
}

bool LogBudget::allows(Source &source, const Line &line, qint64 nowMs)
{
    source.bucket.refill(nowMs);
    m_backstop.refill(nowMs);
    const bool keyDue = line.key.isEmpty() || keyIsDue(keyOf(line.source, line.key), nowMs);
    return keyDue && source.bucket.hasLine() && (line.sparedBackstop || m_backstop.hasLine());
}

bool LogBudget::take(const Line &line, qint64 nowMs)
{
    Source &source = sourceFor(line.source, nowMs);
    if (!allows(source, line, nowMs)) {
        countLeftOut(source, nowMs);
        return false;
    }
    source.bucket.spend();
    if (!line.sparedBackstop)
        m_backstop.spend();
    if (!line.key.isEmpty())
        rememberKey(keyOf(line.source, line.key), nowMs);
    return true;
}

bool LogBudget::ask(const Line &line, qint64 nowMs)
{
    Source &source = sourceFor(line.source, nowMs);
    if (allows(source, line, nowMs))
        return true;
    countLeftOut(source, nowMs);
    return false;
}

LogBudget::Source &LogBudget::sourceFor(const QString &name, qint64 nowMs)
{
    const auto found = m_sources.find(name);
    if (found != m_sources.end())
        return found.value();
    if (m_sources.size() >= kMaxSources) {
        // A source with a full budget and nothing to report is as good as new. Failing
        // that, one with nothing to report: forgotten, it can come back to at most a
        // burst, and the backstop bounds what all of them add.
        m_sources.removeIf([nowMs](QHash<QString, Source>::iterator entry) {
            Source &source = entry.value();
            source.bucket.refill(nowMs);
            return source.bucket.full() && source.leftOut == 0;
        });
        if (m_sources.size() >= kMaxSources)
            m_sources.removeIf([](QHash<QString, Source>::iterator entry) {
                return entry.value().leftOut == 0 && entry.key() != kOtherSources;
            });
    }
    const QString &slot = m_sources.size() >= kMaxSources ? kOtherSources : name;
    auto entry = m_sources.find(slot);
    if (entry == m_sources.end())
        entry = m_sources.insert(slot, Source { Bucket(kSourceBurst, kSourceIntervalMs, nowMs) });
    return entry.value();
}

bool LogBudget::keyIsDue(const QString &key, qint64 nowMs) const
{
    const auto found = m_keyWrittenMs.constFind(key);
    return found == m_keyWrittenMs.cend() || nowMs - found.value() >= kKeyPeriodMs;
}

void LogBudget::rememberKey(const QString &key, qint64 nowMs)
{
    if (!m_keyWrittenMs.contains(key) && m_keyWrittenMs.size() >= kMaxKeys) {
        m_keyWrittenMs.removeIf([nowMs](QHash<QString, qint64>::iterator entry) {
            return nowMs - entry.value() >= kKeyPeriodMs;
        });
        // Every key still within its period: the newcomer is not remembered, and its
        // source's budget bounds what such keys add.
        if (m_keyWrittenMs.size() >= kMaxKeys)
            return;
    }
    m_keyWrittenMs.insert(key, nowMs);
}

void LogBudget::countLeftOut(Source &source, qint64 nowMs)
{
    ++source.leftOut;
    if (m_leftOut++ == 0)
        m_firstLeftOutMs = nowMs;
}

bool LogBudget::summaryDue(qint64 nowMs) const
{
    return m_leftOut > 0 && nowMs - m_firstLeftOutMs >= kReportPeriodMs;
}

QString LogBudget::takeSummary(qint64 nowMs)
{
    if (m_leftOut == 0)
        return {};
    QList<std::pair<int, QString>> losers;
    for (auto entry = m_sources.begin(); entry != m_sources.end(); ++entry) {
        if (entry->leftOut > 0)
            losers.append({ entry->leftOut, entry.key() });
        entry->leftOut = 0;
    }
    // The most first, then by name, so that the line is the same for the same losses.
    std::sort(losers.begin(), losers.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    QString names;
    if (losers.size() == 1) {
        names = QStringLiteral("all from ") + losers.first().second;
    } else {
        QStringList worst;
        for (int i = 0; i < std::min<qsizetype>(kSourcesNamed, losers.size()); ++i)
            worst << QStringLiteral("%1 (%2)").arg(losers.at(i).second).arg(losers.at(i).first);
        names = QStringLiteral("most from ") + worst.join(QStringLiteral(", "));
    }
    // The span the lines were left out in: shorter than a period at shut-down, longer when
    // the summary comes late.
    const qint64 spanS = std::max<qint64>(1, (nowMs - m_firstLeftOutMs + 999) / 1000);
    const QString summary = QStringLiteral("%1 lines left out of the log in the last %2 s, %3.")
                                .arg(m_leftOut)
                                .arg(spanS)
                                .arg(names);
    m_leftOut = 0;
    return summary;
}

void LogBudget::reset()
{
    m_sources.clear();
    m_keyWrittenMs.clear();
    m_backstop = Bucket(kBackstopBurst, kBackstopIntervalMs, 0);
    m_leftOut = 0;
    m_firstLeftOutMs = 0;
}
