// Automatic page switching: one channel's value, sorted into three bands, chooses among
// the first three pages; the race timer's last minutes bring up the pre-start page. A
// move to a neighbouring band waits its transition time, so a value hovering at a limit
// does not flick the pages.

#include "app/QMLStateMachine.h"

#include "app/SingleShotTimer.h"
#include "data/DataStore.h"

#include <QState>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr qint8 kPreStartPage = 3;
constexpr qint8 kLastBandPage = 2;
// The true wind angle counts by its size, whichever side the wind is on.
constexpr int kTrueWindAngleChannel = 89;
constexpr double kMsPerSecond = 1000;
constexpr double kSecondsPerMinute = 60;

} // namespace

void QMLStateMachine::contextCombinatorial(Backend::CellData d)
{
    if (!dataStore->IsContextSwitchingEnabled())
        return;
    if (d.channel != dataStore->GetSwitchingVariableChannel())
        return;
    const qint8 page = dataStore->GetActivePage(false);
    const bool preStartEnabled = dataStore->IsContextSwitchingPreStartEnabled();
    // A page the user chose beyond the switched ones stays until he leaves it.
    if (page > kPreStartPage || (!preStartEnabled && page > kLastBandPage))
        return;
    if (pageHoldTimer->isActive())
        return;

    const int timerChannel = dataStore->GetContextSwitchingTimerChannel();
    if (!dataStore->HasChannelDataAged(timerChannel)) {
        const double secondsToStart = dataStore->GetChannelData(timerChannel) / kMsPerSecond;
        const double window
            = dataStore->GetContextSwitchingTimeToDisplayTimer() * kSecondsPerMinute;
        if (preStartEnabled && secondsToStart > 0 && secondsToStart <= window) {
            emit contextCombinatorial_P();
            return;
        }
    }

    if (dataStore->HasChannelDataAged(d.channel))
        return;
    double value = d.dataVal;
    if (d.channel == kTrueWindAngleChannel)
        value = std::abs(value);
    if (value < dataStore->GetContextSwitchingMinLimit())
        emit contextCombinatorial_0();
    else if (value < dataStore->GetContextSwitchingMaxLimit())
        emit contextCombinatorial_1();
    else
        emit contextCombinatorial_2();
}

QState *QMLStateMachine::contextPage(QState *region, const char *name, unsigned char page)
{
    auto *state = new QState(region);
    state->setObjectName(QLatin1String(name));
    onEntry(state, [this, page] {
        contextTimer->stop();
        // Menus, the alarm and the test page keep the page they were opened on.
        if (dataState->active())
            dataStore->SetActivePage(page);
    });
    return state;
}

QState *QMLStateMachine::contextTransit(QState *region, const char *name,
                                        qint64 (DataStore::*transitionMs)() const)
{
    auto *state = new QState(region);
    state->setObjectName(QLatin1String(name));
    onEntry(state, [this, transitionMs] {
        // Read on every entry, so that a changed setting applies to the next move. The
        // stored number is not range-checked: a timer takes 0 to INT_MAX ms.
        const qint64 ms = (dataStore->*transitionMs)();
        contextTimer->start(
            static_cast<int>(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
    });
    return state;
}

void QMLStateMachine::buildContextRegion(QState *root)
{
    auto *region = new QState(root);
    region->setObjectName(QStringLiteral("contextRegion"));
    auto *start = new QState(region);
    start->setObjectName(QStringLiteral("contextStart"));
    QState *preStart = contextPage(region, "contextPreStart", kPreStartPage);
    QState *page0 = contextPage(region, "context0", 0);
    QState *page1 = contextPage(region, "context1", 1);
    QState *page2 = contextPage(region, "context2", 2);
    QState *from0to1
        = contextTransit(region, "context0to1", &DataStore::GetContextSwitchingTransition0To1);
    QState *from1to0
        = contextTransit(region, "context1to0", &DataStore::GetContextSwitchingTransition1To0);
    QState *from1to2
        = contextTransit(region, "context1to2", &DataStore::GetContextSwitchingTransition1To2);
    QState *from2to1
        = contextTransit(region, "context2to1", &DataStore::GetContextSwitchingTransition2To1);
    region->setInitialState(start);

    using Signal = void (QMLStateMachine::*)();
    const Signal P = &QMLStateMachine::contextCombinatorial_P;
    const Signal B0 = &QMLStateMachine::contextCombinatorial_0;
    const Signal B1 = &QMLStateMachine::contextCombinatorial_1;
    const Signal B2 = &QMLStateMachine::contextCombinatorial_2;

    // Where each band (and the pre-start window) leads from each state; nullptr: stay.
    // The same band again re-enters a page state, so the page comes back after a menu
    // or a page-key press.
    struct Row
    {
        QState *from;
        QState *onP, *on0, *on1, *on2, *onTimeout;
    };
    const Row table[] = {
        { start, preStart, page0, page1, page2, nullptr },
        { preStart, preStart, page0, page1, page2, nullptr },
        { page0, preStart, page0, from0to1, page2, nullptr },
        { from0to1, preStart, page0, nullptr, page2, page1 },
        { page1, preStart, from1to0, page1, from1to2, nullptr },
        { from1to0, preStart, nullptr, page1, from1to2, page0 },
        { from1to2, preStart, from1to0, page1, nullptr, page2 },
        { page2, preStart, page0, from2to1, page2, nullptr },
        { from2to1, preStart, page0, nullptr, page2, page1 },
    };
    for (const Row &row : table) {
        for (const auto &[signal, to] :
             { std::pair { P, row.onP }, { B0, row.on0 }, { B1, row.on1 }, { B2, row.on2 } }) {
            if (to)
                row.from->addTransition(this, signal, to);
        }
        if (row.onTimeout)
            row.from->addTransition(contextTimer, &SingleShotTimer::timeout, row.onTimeout);
    }
}
