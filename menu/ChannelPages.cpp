// The channel-select pages, the cell type page and the context switching page.

#include "menu/CellPages.h"

#include "app/Backend.h"
#include "data/DataStore.h"
#include "menu/CellRows.h"
#include "menu/MenuHandler.h"
#include "menu/MenuNumbers.h"
#include "menu/MenuRowBuilders.h"

#include <QSet>

#include <algorithm>
#include <cmath>

using CellRows::editedPage;

// Rebuilt from scratch by every populatesChannelGroups call and shared by all channel-select
// records, so only the open page's rows are valid.
MenuRows GroupChannels;
RemoteChannelChoice remoteChannelChoice;

namespace {

// Always empty: the channel-select pages have no data rows of their own.
MenuDataRows ChannelEntries;

// Record identities, compared in populatesChannelGroups and setChannelActive to tell which target
// the shared channel list serves.
MenuPagePtr dataChannelPage;
MenuPagePtr contextChannelPage;

// Here the cell index comes from the backend's "cellIndex" property, whereas the type page uses
// the menu's current cell.
int chosenCell(Backend *backend)
{
    return backend->property("cellIndex").toInt();
}

// The store answers -1 for the channel of a cell that does not exist; such a cell is
// not edited.
bool cellExists(DataStore *store, int page, int cell)
{
    // Checks the cell against the page's cell count: a negative cell, or one at or past the count,
    // fails.
    return cell >= 0 && cell < store->GetCellCount(page);
}

MenuPageItemOption channelOption(DataStore *store, Backend *backend, int channel)
{
    MenuPageItemOption option;
    // The option's text is the channel title. groupRow's currentValue finds the selected option by
    // comparing against this text.
    option.value = store->GetChannelTitle(channel, false);
    option.select = [backend, channel](DataStore *store, MenuHandler *menu) {
        setChannelActive(store, menu, backend, channel);
    };
    return option;
}

// Builds one dropdown for a group; the whole list of groups is rebuilt on each populate.
QSharedPointer<MenuPageItemDropdown> groupRow(DataStore *store, Backend *backend, int group,
                                              const QString &currentTitle, int highestChannel)
{
    auto row = QSharedPointer<MenuPageItemDropdown>::create();
    row->label = store->GetGroupTitle(group);
    row->kind = RowDropdown;
    // Channels are listed in ascending number, and those above highestChannel are dropped. A
    // remote display limited to 100 is therefore offered no channel above 100.
    QList<int> channels = store->GetGroupConfig(group).channels;
    std::sort(channels.begin(), channels.end());
    for (int channel : std::as_const(channels)) {
        if (channel <= highestChannel)
            row->options << channelOption(store, backend, channel);
    }
    // A group left empty gets one placeholder with no select, whose feedback only cancels the
    // transition.
    if (row->options.isEmpty()) {
        MenuPageItemOption none;
        none.value = QStringLiteral("NO CHANNELS AVAILABLE");
        none.Feedback
            = [](DataStore *, Backend *, MenuHandler *menu) { emit menu->cancelTransition(); };
        row->options << none;
    }
    // Weak: the row holds this callable, and a rebuilt list releases the row.
    row->currentValue
        = [weak = row.toWeakRef(), currentTitle](DataStore *, MenuHandler *, Backend *) {
              const QSharedPointer<MenuPageItemDropdown> self = weak.toStrongRef();
              if (!self)
                  return 0;
              for (int i = 0; i < self->options.size(); ++i) {
                  if (self->options.at(i).value.toString() == currentTitle)
                      return i;
              }
              return 0;
          };
    return row;
}

} // namespace

void populatesChannelGroups(DataStore *store, MenuHandler *menu, Backend *backend)
{
    // Reset so that, when the current channel belongs to no listed group, the first group is
    // highlighted.
    activeIndex = 0;
    GroupChannels.clear();

    const MenuPagePtr open = menu->getCurrentPage();
    int current = -1;
    // No limit applies unless the remote page sets one.
    int highestChannel = 0x7fffffff;
    // The target is chosen by comparing the open record with each known record. An open page that
    // matches none keeps current at -1 and has no channel limit.
    if (open && open == dataChannelPage) {
        const int page = editedPage(store, menu);
        const int cell = chosenCell(backend);
        if (cellExists(store, page, cell))
            current = store->GetChannel(page, cell);
    } else if (open && open == contextChannelPage) {
        current = store->GetSwitchingVariableChannel();
    } else if (open && open == remoteChannelChoice.page && remoteChannelChoice.currentChannel) {
        current = remoteChannelChoice.currentChannel();
        highestChannel = remoteChannelChoice.highestChannel;
    }
    // With no current channel, no group and no option title match, so both indexes stay 0.
    const int currentGroup = current >= 0 ? store->GetGroup(current) : -1;
    const QString currentTitle = current >= 0 ? store->GetChannelTitle(current, false) : QString();

    const QList<int> groups = store->GetGroupKeys();
    // activeIndex is the position in the group key list, not the key itself. With keys 2, 5 and 7
    // and the current channel in group 5, the index is 1.
    for (int i = 0; i < groups.size(); ++i) {
        const int group = groups.at(i);
        if (group == currentGroup && currentGroup >= 0)
            activeIndex = i;
        GroupChannels << groupRow(store, backend, group, currentTitle, highestChannel);
    }
}

void setChannelActive(DataStore *store, MenuHandler *menu, Backend *backend, int channel)
{
    // Uses the same record tests as populate, but checks the remote page before the context page
    // and needs choose to be set. With no match, nothing is stored.
    const MenuPagePtr open = menu->getCurrentPage();
    if (open && open == dataChannelPage) {
        const int page = editedPage(store, menu);
        const int cell = chosenCell(backend);
        if (cellExists(store, page, cell)) {
            // Another channel starts as text: the old type may not suit it.
            if (channel != store->GetChannel(page, cell))
                store->SetCellType(page, cell, Backend::TEXT);
            store->SetChannel(page, cell, channel);
        }
    } else if (open && open == remoteChannelChoice.page && remoteChannelChoice.choose) {
        remoteChannelChoice.choose(store, menu, channel);
    } else if (open && open == contextChannelPage) {
        store->SetSwitchingVariableChannel(channel);
    }
    // Steps back in every case, including when nothing was stored.
    emit menu->backMenuSignal();
}

// ---- Cell type ----------------------------------------------------------------------

namespace {

// These channels may show as analogue. The next sets remove graph or bar from a channel's choices,
// and the last three choose a bar's default range.
const QSet<int> AnaloguesInclusion { -1, 81, 89, 11, 109, 73,  233, 234,
                                     85, 86, 77, 79, 65,  193, 194, 195 };
const QSet<int> GraphsExclusion { 117, 118, 129, 205, 207, 220, 221, 251, 252, 256 };
// Bars exclude the same channels as graphs.
const QSet<int> BarsExclusion = GraphsExclusion;
const QSet<int> BarSmallAngle { 11, 41, 52, 155 };
const QSet<int> BarLargeAngle { 53, 81, 82, 89, 90, 157 };
// Holds channel 163 plus the ranges 3–10, 15–27, 42–45, 56–59 and 61–64, built once when the
// file's statics are initialised.
const QSet<int> BarLoadcells = [] {
    QSet<int> channels { 163 };
    for (int c = 3; c <= 10; ++c)
        channels << c;
    for (int c = 15; c <= 27; ++c)
        channels << c;
    for (int c = 42; c <= 45; ++c)
        channels << c;
    for (int c = 56; c <= 59; ++c)
        channels << c;
    for (int c = 61; c <= 64; ++c)
        channels << c;
    return channels;
}();

struct PeriodChoice
{
    const char *text;
    GraphPeriod period;
};
// Sets the option order of the "Graph Period" row. Its currentValue returns the index of the
// stored period in this list, or 0 for a period not listed.
constexpr PeriodChoice kPeriods[] = {
    { "5 min", PERIOD_5MIN },      { "15 min", PERIOD_15MIN }, { "1 hour", PERIOD_HOUR },
    { "12 hour", PERIOD_HALFDAY }, { "24 hour", PERIOD_DAY },  { "1 week", PERIOD_WEEK },
};

struct Cell
{
    int page;
    int cell;
};

// Takes the cell from the menu's current cell, unlike chosenCell, which the channel page uses.
Cell editedCell(DataStore *store, MenuHandler *menu)
{
    return { editedPage(store, menu), menu->GetCurrentCell() };
}

MenuRows TypeEntries;
QSharedPointer<MenuPageItemDropdown> SetType;
QSharedPointer<MenuPageItemDropdown> SetGraphPeriod;
QSharedPointer<MenuPageItemNumeric> SetBarMax;
QSharedPointer<MenuPageItemNumeric> SetBarMin;

// Each type option writes its type into the edited cell. The options after Text are rebuilt for
// each cell.
MenuPageItemOption typeOption(const QString &text, Backend::CellType type)
{
    MenuPageItemOption option;
    option.value = text;
    option.select = [type](DataStore *store, MenuHandler *menu) {
        const Cell at = editedCell(store, menu);
        store->SetCellType(at.page, at.cell, type);
    };
    return option;
}

// A missing limit gives the bar its channel's default range, maximum first.
void fillBarRange(DataStore *store, const Cell &at)
{
    // Both limits must be set to be kept; if either is NaN, both are overwritten. Channel 41 gets
    // -50..50, 53 gets -180..180, 163 gets 0..1000, and any other channel gets 0..100.
    if (!std::isnan(store->GetBarMax(at.page, at.cell))
        && !std::isnan(store->GetBarMin(at.page, at.cell)))
        return;
    const int channel = store->GetChannel(at.page, at.cell);
    double max = 100.0;
    double min = 0.0;
    if (BarSmallAngle.contains(channel)) {
        max = 50.0;
        min = -50.0;
    } else if (BarLargeAngle.contains(channel)) {
        max = 180.0;
        min = -180.0;
    } else if (BarLoadcells.contains(channel)) {
        max = 1000.0;
        min = 0.0;
    }
    store->SetBarMax(at.page, at.cell, max);
    store->SetBarMin(at.page, at.cell, min);
}

int typeValue(DataStore *store, MenuHandler *menu, Backend *)
{
    const Cell at = editedCell(store, menu);
    const Backend::CellType type = store->GetCellType(at.page, at.cell);
    // Reading the Type row also rebuilds the page's rows. Graph adds the period row, Bar adds the
    // two limits and fills any missing range, and Text and Analogue keep Type alone.
    TypeEntries = { SetType };
    QString name;
    switch (type) {
    case Backend::TEXT:
        name = QStringLiteral("Text");
        break;
    case Backend::ANALOGUE:
        name = QStringLiteral("Analogue");
        break;
    case Backend::GRAPH:
        TypeEntries << SetGraphPeriod;
        name = QStringLiteral("Graph");
        break;
    case Backend::BAR:
        TypeEntries << SetBarMax << SetBarMin;
        name = QStringLiteral("Bar");
        if (cellExists(store, at.page, at.cell))
            fillBarRange(store, at);
        break;
    }
    // Looks the type's name up among the options PopulateTypeOptions offered. A type that was not
    // offered shows as index 0, which is Text.
    for (int i = 0; i < SetType->options.size(); ++i) {
        if (SetType->options.at(i).value.toString() == name)
            return i;
    }
    return 0;
}

QSharedPointer<MenuPageItemNumeric> barLimitRow(const QString &label,
                                                double (DataStore::*get)(int, int),
                                                void (DataStore::*set)(int, int, double))
{
    auto row = QSharedPointer<MenuPageItemNumeric>::create();
    row->label = label;
    row->kind = RowNumeric;
    row->decimals = 1;
    row->digits = 4;
    row->allownegative = true;
    row->currentValue = [get](DataStore *store, MenuHandler *menu, Backend *) {
        const Cell at = editedCell(store, menu);
        // Limits are edited as integers with one decimal. setValue divides by 10, so an entry of
        // -125 stores -12.5.
        return MenuNumbers::toScaled((store->*get)(at.page, at.cell), 1);
    };
    row->setValue = [set](DataStore *store, MenuHandler *menu, int value) {
        const Cell at = editedCell(store, menu);
        (store->*set)(at.page, at.cell, value / 10.0);
    };
    return row;
}

void buildTypeRows()
{
    // Built once. Type starts with Text alone, which is the only option PopulateTypeOptions keeps.
    if (SetType)
        return;
    SetType = QSharedPointer<MenuPageItemDropdown>::create();
    SetType->label = QStringLiteral("Type");
    SetType->kind = RowDropdown;
    SetType->options << typeOption(QStringLiteral("Text"), Backend::TEXT);
    SetType->currentValue = typeValue;

    SetGraphPeriod = QSharedPointer<MenuPageItemDropdown>::create();
    SetGraphPeriod->label = QStringLiteral("Graph Period");
    SetGraphPeriod->kind = RowDropdown;
    for (const PeriodChoice &choice : kPeriods) {
        MenuPageItemOption option;
        option.value = QString::fromLatin1(choice.text);
        option.select = [period = choice.period](DataStore *store, MenuHandler *menu) {
            const Cell at = editedCell(store, menu);
            store->SetGraphPeriod(at.page, at.cell, period);
        };
        SetGraphPeriod->options << option;
    }
    SetGraphPeriod->currentValue = [](DataStore *store, MenuHandler *menu, Backend *) {
        const Cell at = editedCell(store, menu);
        const GraphPeriod period = store->GetGraphPeriod(at.page, at.cell);
        for (int i = 0; i < int(std::size(kPeriods)); ++i) {
            if (kPeriods[i].period == period)
                return i;
        }
        return 0;
    };

    SetBarMax
        = barLimitRow(QStringLiteral("Bar Max"), &DataStore::GetBarMax, &DataStore::SetBarMax);
    SetBarMin
        = barLimitRow(QStringLiteral("Bar Min"), &DataStore::GetBarMin, &DataStore::SetBarMin);
    TypeEntries = { SetType };
}

void PopulateTypeOptions(DataStore *store, MenuHandler *menu, Backend *)
{
    const Cell at = editedCell(store, menu);
    // Keeps the Text option at index 0 and rebuilds the rest for this cell.
    SetType->options.erase(SetType->options.begin() + 1, SetType->options.end());
    // A cell gone meanwhile (the configuration changed under the menu) is offered
    // nothing to become.
    if (!cellExists(store, at.page, at.cell))
        return;
    const int channel = store->GetChannel(at.page, at.cell);
    const Backend::CellType type = store->GetCellType(at.page, at.cell);
    // The cell's present type is always offered, even when its channel would not allow it, so that
    // typeValue can find it.
    if (AnaloguesInclusion.contains(channel) || type == Backend::ANALOGUE)
        SetType->options << typeOption(QStringLiteral("Analogue"), Backend::ANALOGUE);
    if (!GraphsExclusion.contains(channel) || type == Backend::GRAPH)
        SetType->options << typeOption(QStringLiteral("Graph"), Backend::GRAPH);
    if (!BarsExclusion.contains(channel) || type == Backend::BAR)
        SetType->options << typeOption(QStringLiteral("Bar"), Backend::BAR);
}

// ---- Context switching --------------------------------------------------------------

constexpr int kWindAngleChannel = 89;

MenuRows ContextEntries;
MenuRows ContextEntriesTime;
QSharedPointer<MenuPageItemNumeric> threshold0to1;
QSharedPointer<MenuPageItemNumeric> threshold1to2;
QSharedPointer<MenuPageItemNumeric> time0to1;
QSharedPointer<MenuPageItemNumeric> time1to0;
QSharedPointer<MenuPageItemNumeric> time1to2;
QSharedPointer<MenuPageItemNumeric> time2to1;

QString onText()
{
    return QString(QChar(0xE013));
}

QString offText()
{
    return QString(QChar(0xE014));
}

QSharedPointer<MenuPageItemDropdown> onOffRow(const QString &label, bool (DataStore::*get)() const,
                                              void (DataStore::*set)(bool))
{
    auto row = QSharedPointer<MenuPageItemDropdown>::create();
    row->label = label;
    row->kind = RowDropdown;
    // Option 0 is on and option 1 is off; currentValue maps the getter the same way.
    for (bool on : { true, false }) {
        MenuPageItemOption option;
        option.value = on ? onText() : offText();
        option.select = [set, on](DataStore *store, MenuHandler *) { (store->*set)(on); };
        row->options << option;
    }
    row->currentValue
        = [get](DataStore *store, MenuHandler *, Backend *) { return (store->*get)() ? 0 : 1; };
    return row;
}

// Gives 10 to the power of decimals: 1 for 0 decimals, 10 for 1.
int scale(int decimals)
{
    int factor = 1;
    for (int i = 0; i < decimals; ++i)
        factor *= 10;
    return factor;
}

QSharedPointer<MenuPageItemNumeric> thresholdRow(double (DataStore::*get)() const,
                                                 void (DataStore::*set)(double))
{
    auto row = QSharedPointer<MenuPageItemNumeric>::create();
    row->kind = RowNumeric;
    row->decimals = 1;
    row->digits = 4;
    // Weak: the row holds this callable; its decimals change with the channel.
    row->currentValue = [get, weak = row.toWeakRef()](DataStore *store, MenuHandler *, Backend *) {
        const QSharedPointer<MenuPageItemNumeric> self = weak.toStrongRef();
        return self ? MenuNumbers::toScaled((store->*get)(), self->decimals) : 0;
    };
    // decimals is read when the call runs, so after populateContext has set it. With the wind
    // angle (0 decimals), an entry of 45 stores 45.0; otherwise (1 decimal), it stores 4.5.
    row->setValue = [set, weak = row.toWeakRef()](DataStore *store, MenuHandler *, int value) {
        const QSharedPointer<MenuPageItemNumeric> self = weak.toStrongRef();
        if (self)
            (store->*set)(double(value) / scale(self->decimals));
    };
    return row;
}

QSharedPointer<MenuPageItemNumeric> delayRow(qint64 (DataStore::*get)() const,
                                             void (DataStore::*set)(long long))
{
    // Delays are whole milliseconds with up to four digits.
    auto row = QSharedPointer<MenuPageItemNumeric>::create();
    row->kind = RowNumeric;
    row->decimals = 0;
    row->digits = 4;
    row->unit = QStringLiteral("ms");
    row->currentValue = [get](DataStore *store, MenuHandler *, Backend *) {
        // The stored delay is 64-bit, so it is clamped into int range for the numeric row.
        return int(std::clamp<qint64>((store->*get)(), INT_MIN, INT_MAX));
    };
    row->setValue = [set](DataStore *store, MenuHandler *, int value) { (store->*set)(value); };
    return row;
}

void populateContext(DataStore *store, MenuHandler *, Backend *)
{
    // Only the switching channel matters here. The wind-angle channel switches the thresholds to
    // whole degrees with three digits and renames the rows to upwind, reach and downwind. Any
    // other channel gets one decimal, four digits and numbered pages.
    const bool windAngle = store->GetSwitchingVariableChannel() == kWindAngleChannel;
    for (const auto &row : { threshold0to1, threshold1to2 }) {
        row->decimals = windAngle ? 0 : 1;
        row->digits = windAngle ? 3 : 4;
        row->unit = windAngle ? QStringLiteral("°") : QString();
    }
    threshold0to1->label
        = windAngle ? QStringLiteral("Upwind") : QStringLiteral("Threshold 1 to 2");
    threshold1to2->label
        = windAngle ? QStringLiteral("Downwind") : QStringLiteral("Threshold 2 to 3");
    time0to1->label
        = windAngle ? QStringLiteral("Upwind to Reach") : QStringLiteral("Page 1 to Page 2");
    time1to0->label
        = windAngle ? QStringLiteral("Reach to Upwind") : QStringLiteral("Page 2 to Page 1");
    time1to2->label
        = windAngle ? QStringLiteral("Reach to Downwind") : QStringLiteral("Page 2 to Page 3");
    time2to1->label
        = windAngle ? QStringLiteral("Downwind to Reach") : QStringLiteral("Page 3 to Page 2");
}

void buildContextRows()
{
    // Built once, on the first contextSwitching call; later calls reuse the rows and the nested
    // pages.
    if (threshold0to1)
        return;
    threshold0to1 = thresholdRow(&DataStore::GetContextSwitchingMinLimit,
                                 &DataStore::SetContextSwitchingMinLimit);
    threshold1to2 = thresholdRow(&DataStore::GetContextSwitchingMaxLimit,
                                 &DataStore::SetContextSwitchingMaxLimit);
    time0to1 = delayRow(&DataStore::GetContextSwitchingTransition0To1,
                        &DataStore::SetContextSwitchingTransition0To1);
    time1to0 = delayRow(&DataStore::GetContextSwitchingTransition1To0,
                        &DataStore::SetContextSwitchingTransition1To0);
    time1to2 = delayRow(&DataStore::GetContextSwitchingTransition1To2,
                        &DataStore::SetContextSwitchingTransition1To2);
    time2to1 = delayRow(&DataStore::GetContextSwitchingTransition2To1,
                        &DataStore::SetContextSwitchingTransition2To1);
    ContextEntriesTime = { time0to1, time1to0, time1to2, time2to1 };

    // Gets a channel-select record of its own, so that populatesChannelGroups and setChannelActive
    // recognise it and act on the switching channel.
    contextChannelPage = CellPages::channelSelect(QStringLiteral("Select Channel"));
    auto channelRow = MenuRowBuilders::pageRow(QStringLiteral("Channel"), contextChannelPage);
    // Shows the title of the stored switching channel.
    channelRow->Current = [](DataStore *store, Backend *, MenuHandler *) {
        return store->GetChannelTitle(store->GetSwitchingVariableChannel(), false);
    };
    // The transition-time page is made here, once, and holds the four delay rows.
    PageFields delays { QStringLiteral("Context Switching") };
    delays.items = &ContextEntriesTime;
    ContextEntries = {
        onOffRow(QStringLiteral("Context Switching"), &DataStore::IsContextSwitchingEnabled,
                 &DataStore::SetContextSwitchingEnabled),
        onOffRow(QStringLiteral("Pre-Start Timer"), &DataStore::IsContextSwitchingPreStartEnabled,
                 &DataStore::SetContextSwitchingPreStartEnabled),
        channelRow,
        threshold0to1,
        threshold1to2,
        MenuRowBuilders::pageRow(QStringLiteral("Transition Times"), makePage(delays)),
    };
}

} // namespace

namespace CellPages {

MenuPagePtr channelSelect(const QString &title)
{
    // Every record shares GroupChannels, the empty data rows and activeIndex. What a record edits
    // depends only on whether it is one of the known records.
    PageFields fields { title, ChannelSelectPage };
    fields.items = &GroupChannels;
    fields.data = &ChannelEntries;
    fields.populate = populatesChannelGroups;
    fields.index = &activeIndex;
    return makePage(fields);
}

MenuPagePtr dataChannel()
{
    // Each call replaces the record that the channel functions compare against.
    dataChannelPage = channelSelect(QStringLiteral("Data Channel"));
    return dataChannelPage;
}

MenuPagePtr cellType()
{
    buildTypeRows();
    PageFields fields { QStringLiteral("Type") };
    fields.items = &TypeEntries;
    // The populate trims and refills the Type options for the edited cell.
    fields.populate = PopulateTypeOptions;
    return makePage(fields);
}

MenuPagePtr contextSwitching()
{
    buildContextRows();
    PageFields fields { QStringLiteral("Context Switching") };
    fields.items = &ContextEntries;
    // Each populate adjusts the labels and decimals to the switching channel as it is stored at
    // that moment.
    fields.populate = populateContext;
    return makePage(fields);
}

} // namespace CellPages
