/*
 * Implements the calls QML tests use to drive the real back end. reset builds a FakeCellStore with
 * a MenuHandler over it, connects the store to the Backend as start-up does, and writes the
 * start-up property values. The show methods build cells with FakeCellStore and hand them to the
 * store, whose updates reach the Backend through those connections. The remaining methods set
 * store fields, run the event loop, keep a per-process log folder under Home::root, walk the menu
 * tree through MenuHandler, and read a CustomGraph item's trace and label boxes back.
 */
#include "tests/qml/ViewHarness.h"

#include "app/Startup.h"
#include "data/Seams.h"
#include "graphs/CustomGraph.h"
#include "graphs/GraphPainter.h"
#include "menu/PageLayoutTable.h"
#include "tests/support/TimeScale.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QUrl>

namespace {
// Converts numbers passed from QML. An entry that is not a number becomes 0 through toInt.
QList<int> ints(const QVariantList &values)
{
    QList<int> out;
    for (const QVariant &value : values)
        out.append(value.toInt());
    return out;
}
} // namespace

ViewHarness::ViewHarness(Backend *backend, QObject *parent)
    : QObject(parent)
    , m_backend(backend)
    , m_standIns(Home::root())
{
    reset();
}

void ViewHarness::reset()
{
    // The menu is dropped first because it holds a pointer to the store. Replacing the store while
    // the old menu lives would leave that pointer dangling.
    m_menu.reset();
    m_store = std::make_unique<FakeCellStore>();
    m_menu = std::make_unique<MenuHandler>(m_backend, m_store.get(), nullptr);
    Startup::connectStoreToBackend(m_store.get(), m_backend);
    // When reset runs again, destroying the old store removes its connections, so only the new
    // store feeds sendData.
    connect(m_store.get(), &DataStore::DataUpdate, m_backend, &Backend::sendData);
    m_backend->setProperty("state", QStringLiteral("DATA"));
    m_backend->setProperty("orientation", int(Qt::LandscapeOrientation));
    m_backend->setProperty("MOB", false);
    m_backend->setProperty("MOB_Show", true);
    m_backend->setProperty("darkMode", false);
    m_backend->setProperty("cellIndex", 0);
    m_backend->setProperty("currentPage", 0);
    m_backend->setProperty("warning", false);
    m_backend->setProperty("warningTitle", QString());
}

void ViewHarness::showPage(int page, const QString &layout, const QVariantList &channels,
                           const QVariantList &types)
{
    QList<Backend::Cell> cells = FakeCellStore::page(layout, ints(channels));
    // Types are applied only to the first min(cells, types) cells. Cells without a type keep the
    // type FakeCellStore::page gave them.
    for (int i = 0; i < cells.size() && i < types.size(); ++i)
        cells[i].type = Backend::CellType(types.at(i).toInt());
    m_store->setPage(page, cells);
}

void ViewHarness::showPageWithRule(int page, const QString &layout, const QVariantList &channels,
                                   int cell, int ruleChannel, int condition, double value,
                                   const QString &background, const QString &heading)
{
    QList<Backend::Cell> cells = FakeCellStore::page(layout, ints(channels));
    Backend::Rule rule;
    rule.channel = ruleChannel;
    rule.condition = Backend::Condition(condition);
    rule.value = value;
    rule.colourBackground = QColor(background);
    rule.colourHeading = QColor(heading);
    // `cell` must index one of the cells the layout produces.
    cells[cell].rules.append(rule);
    m_store->setPage(page, cells);
}

void ViewHarness::showNineCells(const QVariantList &channels)
{
    m_store->setPage(0, FakeCellStore::nineCells(ints(channels)));
}

void ViewHarness::showMOBPage(bool show, const QString &layout, const QVariantList &channels)
{
    m_store->setMOBPage(show, FakeCellStore::page(layout, ints(channels)));
}

void ViewHarness::changePage(int page)
{
    // The page is narrowed to unsigned char, so for example 256 becomes 0.
    m_store->SetActivePage(static_cast<unsigned char>(page));
}

void ViewHarness::sendValue(int channel, const QString &text, double value)
{
    m_store->SetChannelData(channel, value, text, 0, 1);
}

void ViewHarness::setTitle(int channel, const QString &title)
{
    m_store->SetChannelTitle(channel, title);
}

void ViewHarness::runEventLoop(int ms)
{
    QEventLoop loop;
    // The timer's context is this loop, so its quit ends exactly this exec after ms. Events posted
    // meanwhile are processed as the program would process them.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void ViewHarness::write(const QString &property, const QVariant &value)
{
    // QObject::setProperty with a name the Backend does not declare creates a dynamic property
    // instead of failing.
    m_backend->setProperty(property.toUtf8().constData(), value);
}

namespace {
QString logFolder()
{
    // The process id in the folder name keeps apart runs that share Home::root.
    return Home::root() + QStringLiteral("/event_logs-%1").arg(QCoreApplication::applicationPid());
}
} // namespace

QString ViewHarness::logFolderUrl() const
{
    QDir().mkpath(logFolder());
    // The trailing slash lets QML append a file name directly to the URL.
    return QUrl::fromLocalFile(logFolder()).toString() + QLatin1Char('/');
}

bool ViewHarness::writeLog(const QString &name, const QString &text, bool append)
{
    QDir().mkpath(logFolder());
    QFile file(QDir(logFolder()).filePath(name));
    // Truncate empties an existing file, and Append keeps its contents. A failed open or a write
    // that returns -1 gives false.
    const QIODevice::OpenMode mode = append ? QIODevice::Append : QIODevice::Truncate;
    if (!file.open(QIODevice::WriteOnly | mode))
        return false;
    return file.write(text.toUtf8()) >= 0;
}

void ViewHarness::clearLogs()
{
    QDir folder(logFolder());
    // Only files are removed; the folder itself stays for the next write.
    for (const QString &name : folder.entryList(QDir::Files))
        folder.remove(name);
}

QVariantList ViewHarness::graphTrace(QObject *graph) const
{
    QVariantList points;
    // Anything that is not a CustomGraph, null included, gives an empty list.
    if (const auto *item = qobject_cast<CustomGraph *>(graph)) {
        for (const QPointF &point : item->trace())
            points.append(QVariantMap { { QStringLiteral("x"), point.x() },
                                        { QStringLiteral("y"), point.y() } });
    }
    return points;
}

void ViewHarness::setIdentity(const QString &address, const QString &serial,
                              const QString &mainVersion, const QString &bootVersion)
{
    m_store->SetIPAddress(address);
    m_store->SetSerialNumber(serial);
    m_store->setPICMainVersion(mainVersion);
    m_store->setPICBootVersion(bootVersion);
}

bool ViewHarness::openMenuPage(const QStringList &titles)
{
    // Starts from the main menu. Each title must name an item of the current list; reaching a page
    // before the titles run out, or finding no list, gives false.
    m_menu->enterMenu();
    for (const QString &title : titles) {
        const MenuListPtr list = m_menu->getCurrentList();
        if (m_menu->getCurrentPage() || !list)
            return false;
        qsizetype index = 0;
        // A linear search, so the first item with a matching title is the one entered.
        while (index < list->items.size() && list->items.at(index)->title != title)
            ++index;
        if (index == list->items.size())
            return false;
        // The selection is made through the menuIndex property, which enterSubMenu then follows.
        m_backend->setProperty("menuIndex", int(index));
        m_menu->enterSubMenu();
    }
    const MenuPagePtr page = m_menu->getCurrentPage();
    if (!page)
        return false;
    // The state is chosen by page type, so the view shows the event-log page or the edit page.
    m_backend->setProperty("state", page->type == EventLogPage ? QStringLiteral("MENU_EVENTLOGS")
                                                               : QStringLiteral("MENU_EDIT"));
    return true;
}

void ViewHarness::addRemoteDisplay(int node)
{
    s_RemoteDisplay display;
    display.node = static_cast<uchar>(node);
    // A fixed reply of page 1 and channel 65; only the node varies between calls.
    display.page = 1;
    display.channel = 65;
    m_menu->RemoteDisplay(display);
}

QVariantList ViewHarness::graphLabelBoxes(QObject *graph, bool framebuffer) const
{
    QVariantList boxes;
    const auto *item = qobject_cast<CustomGraph *>(graph);
    if (!item)
        return boxes;
    // Both boards paint the item's whole pixels.
    const int width = int(item->width());
    const int height = int(item->height());
    if (width <= 0 || height <= 0)
        return boxes;
    GraphPainter painter(framebuffer ? GraphPainter::Target::Framebuffer
                                     : GraphPainter::Target::Image);
    painter.state = item->snapshot();
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter device(&image);
    painter.paint(&device, width, height);
    device.end();
    // Each box the painter recorded is mapped by shown() using the image height, so it comes back
    // in the coordinates the item shows.
    for (const QRectF &box : std::as_const(painter.labelBoxes))
        boxes.append(painter.shown(box, height));
    return boxes;
}

QStringList ViewHarness::pageLayouts(bool portrait) const
{
    QStringList layouts;
    // PageLayouts holds lists of variants; they are flattened into one list in table order.
    for (const QList<LayoutVariant> &variants : PageLayouts) {
        for (const LayoutVariant &variant : variants)
            layouts.append(portrait ? variant.portrait : variant.landscape);
    }
    return layouts;
}

int ViewHarness::scaledMs(int ms) const
{
    // The qualified name calls the free function from TimeScale.h and not this member.
    return ::scaledMs(ms);
}
