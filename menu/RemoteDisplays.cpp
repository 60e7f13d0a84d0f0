/*
 * Finds the other displays on the bus by emitting probe signals to a fixed set of nodes, keeps
 * their answers in remoteDisplays, and rebuilds the items of RemoteDisplayMenu from that table.
 * Each display gets a page. Opening it stores a copy in currentDisplay, and liveCurrent looks that
 * node up in the table, so the shared rows act on the freshest record. The order is: populate
 * clears the table and the current display and probes, then answers arrive through
 * MenuInterface::RemoteDisplay and names through RemoteDisplaySerial. Delayed sends go through
 * later, on timers parented to the menu.
 */
#include "menu/RemoteDisplays.h"

#include "app/Backend.h"
#include "app/SingleShotTimer.h"
#include "data/DataStore.h"
#include "menu/CellPages.h"
#include "menu/MenuHandler.h"

#include <algorithm>
#include <functional>

QList<s_RemoteDisplay> remoteDisplays;

namespace {

// probe sends kProbe as the step of RemoteDisplayStart, and stepRow sends kNextPage or
// kPreviousPage in the same position.
constexpr unsigned char kProbe = 0xFF;
constexpr unsigned char kNextPage = 0;
constexpr unsigned char kPreviousPage = 1;
// Probed at the start of each burst, before the two node ranges.
constexpr fastnet_node_t kEveryNode = 255;
// The node ranges that displays take on the bus.
constexpr int kFirstRangeStart = 64;
// Nodes 64 to 79.
constexpr int kFirstRangeCount = 16;
constexpr int kSecondRangeStart = 208;
// Nodes 208 to 239.
constexpr int kSecondRangeCount = 32;

// Set when a display page opens, reset by populate, and replaced when that node answers again.
std::optional<s_RemoteDisplay> currentDisplay;

// Runs `action` once after ms on a timer owned by `owner`, so it dies with the owner.
void later(QObject *owner, int ms, std::function<void()> action)
{
    SingleShotTimer *timer = SingleShotTimer::create(owner);
    // The owner is the connection context: if the owner is gone, the action does not run. The
    // timer deletes itself after firing.
    QObject::connect(timer, &SingleShotTimer::timeout, owner, [timer, action = std::move(action)] {
        action();
        timer->deleteLater();
    });
    timer->start(ms);
}

void probe(MenuHandler *menu, fastnet_node_t node)
{
    emit menu->RemoteDisplayStart(node, kProbe);
}

QString titleOf(const s_RemoteDisplay &display)
{
    // A display with no name, e.g. on node 70, shows as "Display (70)".
    return display.name.isEmpty() ? QStringLiteral("Display (%1)").arg(display.node) : display.name;
}

// The live entry of a node, else the copy the open page holds.
std::optional<s_RemoteDisplay> liveCurrent()
{
    if (!currentDisplay)
        return std::nullopt;
    // The search goes by node, because populate empties the table and each rebuild re-sorts it.
    for (const s_RemoteDisplay &display : std::as_const(remoteDisplays)) {
        if (display.node == currentDisplay->node)
            return display;
    }
    return currentDisplay;
}

// Rows of every display page.
QSharedPointer<MenuPageItemDropdown> stepRow(const QString &label, const QString &option,
                                             unsigned char step)
{
    auto row = QSharedPointer<MenuPageItemDropdown>::create();
    row->label = label;
    MenuPageItemOption only;
    only.value = option;
    // The step goes only to a display that is still known, and the transition is cancelled either
    // way.
    only.Feedback = [step](DataStore *, Backend *, MenuHandler *menu) {
        if (const auto display = liveCurrent())
            emit menu->RemoteDisplayStart(display->node, step);
        emit menu->cancelTransition();
    };
    row->options << only;
    return row;
}

// "Select Channel" is the cell pages' channel selection, answering for the display
// whose page is open.
MenuPagePtr makeChannelPage()
{
    // Fills the shared remoteChannelChoice. The channel page marks the current display's channel,
    // or none (-1) when no display is open, and each choice goes through chooseChannel.
    remoteChannelChoice.page = CellPages::channelSelect(QStringLiteral("Select Channel"));
    remoteChannelChoice.currentChannel = [] {
        const auto display = liveCurrent();
        return display ? int(display->channel) : -1;
    };
    remoteChannelChoice.choose = RemoteDisplays::chooseChannel;
    // The command carries the channel in one byte: the position pseudo-channel 256
    // would reach the other display as channel 0.
    remoteChannelChoice.highestChannel = 255;
    return remoteChannelChoice.page;
}

MenuRows &displayRows()
{
    // Built once and shared by every display page; this is why the rows look up liveCurrent
    // instead of capturing a display.
    static MenuRows rows = [] {
        auto change = QSharedPointer<MenuPageItemPage>::create();
        change->label = QStringLiteral("Change Channel");
        change->kind = RowPage;
        change->page = RemoteDisplays::channelPage();
        return MenuRows { stepRow(QStringLiteral("Page:"), QStringLiteral("Next"), kNextPage),
                          stepRow(QString(), QStringLiteral("Previous"), kPreviousPage), change };
    }();
    return rows;
}

MenuDataRows &displayData()
{
    static MenuDataRows rows = [] {
        auto shown = QSharedPointer<MenuPageDataItem>::create();
        shown->label = QStringLiteral("Current Page");
        shown->value = [](DataStore *store, MenuHandler *, Backend *) {
            const auto display = liveCurrent();
            if (!display)
                return QString();
            // E.g. page 3 on a channel titled "Depth" shows "(3)Depth".
            return QStringLiteral("(%1)%2")
                .arg(display->page)
                .arg(store->GetChannelTitle(display->channel, false));
        };
        return MenuDataRows { shown };
    }();
    return rows;
}

MenuPagePtr displayPage(const s_RemoteDisplay &display)
{
    PageFields fields { titleOf(display) };
    fields.items = &displayRows();
    fields.data = &displayData();
    // A copy is captured, because the table entry may move or vanish before the page opens.
    const s_RemoteDisplay copy = display;
    fields.populate = [copy](DataStore *, MenuHandler *menu, Backend *) {
        // The copy goes in first so that liveCurrent has a node to look up; the next line then
        // swaps in the table's record if one exists.
        currentDisplay = copy;
        // The freshest record of the node, when it has answered since.
        currentDisplay = liveCurrent();
        probe(menu, copy.node);
    };
    fields.exit = [](DataStore *, MenuHandler *menu, Backend *) {
        if (!currentDisplay)
            return;
        const fastnet_node_t node = currentDisplay->node;
        emit menu->RemoteDisplayEnd(node);
        // The end is sent again after 100 ms.
        later(menu, 100, [menu, node] { emit menu->RemoteDisplayEnd(node); });
    };
    return makePage(fields);
}

} // namespace

void AddDisplaysToPage()
{
    if (!RemoteDisplayMenu)
        return;
    RemoteDisplayMenu->items.clear();
    // stable_sort orders by node, then by name.
    std::stable_sort(remoteDisplays.begin(), remoteDisplays.end(),
                     [](const s_RemoteDisplay &a, const s_RemoteDisplay &b) {
                         if (a.node != b.node)
                             return a.node < b.node;
                         return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
                     });
    for (const s_RemoteDisplay &display : std::as_const(remoteDisplays))
        RemoteDisplayMenu->items << displayPage(display);
}

namespace MenuInterface {

bool RemoteDisplay(s_RemoteDisplay display)
{
    // A known node is updated in place and counts as not new; the list is not rebuilt.
    for (s_RemoteDisplay &known : remoteDisplays) {
        if (known.node != display.node)
            continue;
        // An answer carries no name: the one a serial reply gave is kept.
        known.page = display.page;
        known.channel = display.channel;
        known.id = display.id;
        known.instance = display.instance;
        // This keeps the open page's copy current.
        if (currentDisplay && currentDisplay->node == known.node)
            currentDisplay = known;
        return false;
    }
    // A new entry starts unnamed, so it shows as "Display (node)" until RemoteDisplaySerial names
    // it.
    display.name.clear();
    remoteDisplays << display;
    AddDisplaysToPage();
    return true;
}

void RemoteDisplaySerial(eSenderId id, unsigned char instance, QString serial)
{
    for (s_RemoteDisplay &known : remoteDisplays) {
        // Only the first entry with that id and instance is renamed; the list is rebuilt even when
        // none matches.
        if (known.id == id && known.instance == instance) {
            known.name = RemoteDisplays::cleanSerial(serial);
            break;
        }
    }
    AddDisplaysToPage();
}

} // namespace MenuInterface

namespace RemoteDisplays {

void populate(DataStore *, MenuHandler *menu, Backend *)
{
    // A new discovery forgets every known display and any open display page's copy.
    remoteDisplays.clear();
    currentDisplay.reset();

    // The second burst is spread out: every node at 50 ms, the first range at 55 to 130 ms, and
    // the second range at 135 to 290 ms.
    probe(menu, kEveryNode);
    for (int k = 0; k < kFirstRangeCount; ++k)
        probe(menu, fastnet_node_t(kFirstRangeStart + k));
    for (int k = 0; k < kSecondRangeCount; ++k)
        probe(menu, fastnet_node_t(kSecondRangeStart + k));

    // Every probe once more, spread out, for displays that missed the first burst.
    later(menu, 50, [menu] { probe(menu, kEveryNode); });
    for (int k = 0; k < kFirstRangeCount; ++k)
        later(menu, 55 + 5 * k, [menu, k] { probe(menu, fastnet_node_t(kFirstRangeStart + k)); });
    for (int k = 0; k < kSecondRangeCount; ++k)
        later(menu, 135 + 5 * k, [menu, k] { probe(menu, fastnet_node_t(kSecondRangeStart + k)); });
}

void greetNew(MenuHandler *menu, const s_RemoteDisplay &display)
{
    const fastnet_node_t node = display.node;
    // The end is sent three times, at 0, 200 and 300 ms.
    emit menu->RemoteDisplayEnd(node);
    later(menu, 200, [menu, node] { emit menu->RemoteDisplayEnd(node); });
    later(menu, 300, [menu, node] { emit menu->RemoteDisplayEnd(node); });
    // A SENDER_ID_REMOTE_DATA display is not asked for its serial.
    if (display.id == SENDER_ID_REMOTE_DATA)
        return;
    const eSenderId id = display.id;
    const unsigned char instance = display.instance;
    // The serial is requested at 50 ms and again at 150 ms.
    later(menu, 50, [menu, id, instance] { emit menu->RemoteDisplaySerialRequest(id, instance); });
    later(menu, 150, [menu, id, instance] { emit menu->RemoteDisplaySerialRequest(id, instance); });
}

std::optional<s_RemoteDisplay> current()
{
    return liveCurrent();
}

MenuPagePtr channelPage()
{
    // Built on the first call; every display page links to this one page.
    static const MenuPagePtr page = makeChannelPage();
    return page;
}

void chooseChannel(DataStore *store, MenuHandler *menu, int channel)
{
    if (const auto display = liveCurrent()) {
        // The node is masked to its low byte, and the channel is cast to one byte, which
        // highestChannel 255 keeps within range.
        emit menu->RemoteDisplaySet(
            display->node, display->page, store->GetChannelNode(channel) & 0xFF,
            static_cast<unsigned char>(channel), store->GetChannelTitle(channel, true));
    }
}

QString cleanSerial(const QString &serial)
{
    QString clean;
    for (const QChar c : serial) {
        // Control and format characters are dropped before the cut, so a 30-character printable
        // serial keeps its first 24 characters.
        if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format)
            clean += c;
    }
    return clean.left(kTitleChars);
}

} // namespace RemoteDisplays
