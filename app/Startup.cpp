/*
 * Builds the program in a fixed order and joins its parts with signal connections: prepareProcess
 * readies the process and logging, then the constructor makes the Backend, the QML engine and the
 * store, loads the main window, and wires the store to the views, the graph history, the clock,
 * the display network, the web interface, the keypad, the menu, the state machine and the
 * microcontroller link. The order carries data: startDisplayNetwork sets the sender, protocol,
 * Fastnet and web-request members that the state machine and connectMicrocontroller are handed, so
 * calling those earlier would pass them members not yet set.
 */
#include "app/Startup.h"

#include "app/Backend.h"
#include "app/ButtonReader.h"
#include "app/FirstValueProbe.h"
#include "app/GPIOWriter.h"
#include "app/PICCommunication.h"
#include "app/QMLStateMachine.h"
#include "app/StartupEnvironment.h"
#include "app/Statistics.h"
#include "data/DataStore.h"
#include "data/Logger.h"
#include "data/Seams.h"
#include "graphs/GraphDataStore.h"
#include "menu/MenuHandler.h"
#include "network/FastnetCompiler.h"
#include "network/KVProtocol.h"
#include "network/MulticastReader.h"
#include "network/MulticastSender.h"
#include "network/NetlinkReader.h"
#include "network/NetworkUtils.h"
#include "network/ProtocolHandler.h"
#include "network/phyreader.h"
#include "web/WebRequestHandler.h"
#include "web/WebSocket.h"

#include <Variant.h>

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QThread>
#include <QUrl>

#include <cstdio>

namespace {
// At most this many bytes are read, and the text is used as read, without trimming.
constexpr qint64 kSerialNumberBytes = 11;
constexpr int kApplicationFontPointSize = 1000;
const QString kApplicationFont = QStringLiteral(":/fonts/RobotoMono-Bold.otf");
const QUrl kMainWindow(QStringLiteral("qrc:/qt/qml/Zelvo/Main.qml"));
} // namespace

void Startup::prepareProcess()
{
    // Written straight to stdout, before the log handler exists, and flushed so it shows even if
    // start-up stops early.
    std::fputs("Software start", stdout);
    std::fflush(stdout);

    StartupEnvironment::apply();
    StartupEnvironment::enterHome();

    // From here on qInfo and qWarning go through ZelvoInternalLog, so the banner below is the
    // first logged text.
    qInstallMessageHandler(ZelvoInternalLog);
    qInfo("==========================================");
    qInfo("==              START UP                ==");
    qInfo("==========================================");
}

void Startup::logShutDown()
{
    AppLifecycle::beginShutDown();
    qInfo("==========================================");
    qInfo("==              SHUT DOWN               ==");
    qInfo("==========================================");
}

QString Startup::readSerialNumber()
{
    // A relative path: it is read from whatever directory is current when this runs.
    QFile file(QStringLiteral("serial"));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Couldn't open serial number file.");
        return {};
    }
    const QString serial = QString::fromUtf8(file.read(kSerialNumberBytes));
    file.close();
    qInfo() << "Found serial number" << serial;
    return serial;
}

void Startup::connectClockHandler(DataStore *store)
{
    QObject::connect(
        store, &DataStore::TimestampEpochUpdate, store,
        [](qint64 epoch) {
            // The epoch in ms is cut to whole seconds (1234567 becomes 1234000). The single-shot
            // connection is dropped after its first call whether or not the clock could be set, so
            // only the first timestamp is tried.
            if (!Clock::current().setWallMs(epoch / 1000 * 1000)) {
                qWarning("settimeofday");
                return;
            }
            SetTimeValid(true);
            qInfo("System time updated");
        },
        Qt::SingleShotConnection);
}

Startup::Startup(QGuiApplication &app)
    : m_app(app)
{
    // Done first, before the queued connections below that carry Backend types.
    Backend::registerMetaTypes();

    m_backend = new Backend(&m_app);
    // Every orderly end says so before the held-back saves are written, which the store
    // connects below.
    QObject::connect(&m_app, &QCoreApplication::aboutToQuit, m_backend, &logShutDown);
    m_engine = std::make_unique<QQmlApplicationEngine>();
    addModuleImportPath(*m_engine);
    m_store = new DataStore();
    // Once per process: the module takes no new types after its first import.
    static const int backendType = qmlRegisterType<Backend>("Zelvo", 1, 0, "Backend");
    Q_UNUSED(backendType);
    m_engine->rootContext()->setContextProperty(QStringLiteral("backend"), m_backend);

    // Set before the main window loads, so its first bindings read the stored orientation, the
    // data state and the active page.
    m_backend->setProperty("orientation", int(m_store->GetOrientation()));
    m_backend->setProperty("state", QStringLiteral("DATA"));
    m_backend->setProperty("currentPage", int(qint8(m_store->GetActivePage(false))));
    m_store->SetOrientation(m_store->GetOrientation());

    applyFont();

    const QString serial = readSerialNumber();
    m_engine->rootContext()->setContextProperty(QStringLiteral("serial"), serial);
    m_engine->rootContext()->setContextProperty(QStringLiteral("DEVICE_NAME"),
                                                QString::fromLatin1(Variant::cDeviceName));

    // Queued, so the exit with -1 runs from the event queue after load has returned rather than
    // inside it.
    QObject::connect(
        m_engine.get(), &QQmlApplicationEngine::objectCreationFailed, &m_app,
        [] {
            AppLifecycle::exitBecause(
                -1, QStringLiteral("Startup:: The main window could not be created."));
        },
        Qt::QueuedConnection);
    m_engine->load(kMainWindow);
    FirstValueProbe::attachIfAsked(*m_engine, *m_backend);
    // Lets queued work posted while loading, such as the failure handler, run before the wiring
    // continues.
    QCoreApplication::processEvents();

    // Made after the window exists, so the QML side is there to receive the first grid, page and
    // title updates.
    connectStoreToBackend(m_store, m_backend);
    m_store->SetSerialNumber(serial);
    qInfo().noquote().nospace() << "SOM version " << m_store->GetSOMVersion();

    m_statistics = new Statistics(&m_app);
    m_graphs = new GraphDataStore(m_store, &m_app);
    // Connected before the state machine's page switching, so with direct connections the history
    // sees each value before the switching and the views do.
    connectGraphHistory(m_store, m_graphs, m_backend);
    connectClockHandler(m_store);
    QCoreApplication::processEvents();

    // Must run before the state machine is built: it sets the sender, protocol, Fastnet and
    // web-request members passed to it.
    startDisplayNetwork();

    // The keypad, the alarm output, the menu, the state machine that joins them to the
    // rest, and the microcontroller link. The link comes last: it may update the
    // microcontroller's firmware before it sends its start-up commands.
    m_buttonReader = new ButtonReader(m_store, &m_app);
    m_alarmOutput = new GPIOWriter(&m_app);
    m_menu = new MenuHandler(m_backend, m_store, &m_app);
    m_stateMachine
        = new QMLStateMachine(m_backend, m_store, m_buttonReader, m_fastnet, m_sender, m_protocol,
                              m_statistics, m_webRequests, m_alarmOutput, m_menu, &m_app);
    m_pic = new PICCommunication(&m_app);
    connectMicrocontroller();

    // Every receiver connected above gets the initial state.
    m_store->UpdateConfig(QJsonDocument(m_store->GetConfig()));
    // Started after the configuration push, so the machine enters its initial states with the
    // pages already filled.
    m_stateMachine->start();
    Statistics::StartUpTimer();
    // Start-up is complete: from now on every line passes under the log's budget.
    SetLogPhase(LogPhase::Running);
    FirstValueProbe::noteStartupDone();
}

Startup::~Startup() = default;

void Startup::applyFont()
{
    // On failure the id is -1, the family list comes back empty and only a warning is logged; the
    // default font stays.
    const int id = QFontDatabase::addApplicationFont(kApplicationFont);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        qWarning() << "Startup:: Application font could not be loaded" << kApplicationFont;
        return;
    }
    QGuiApplication::setFont(QFont(families.first(), kApplicationFontPointSize));
}

void Startup::startDisplayNetwork()
{
    // The interface monitor runs on a thread of its own and reaches the sender and the
    // readers through queued calls.
    auto *netlinkReader = new NetlinkReader();
    // Teardown runs in a chain: the reader's finished quits the thread and schedules the reader's
    // deletion, and the thread's own finished then deletes the thread.
    auto *netlinkThread = new QThread();
    netlinkReader->moveToThread(netlinkThread);
    QObject::connect(netlinkThread, &QThread::started, netlinkReader,
                     &NetlinkReader::NetlinkThread);
    QObject::connect(netlinkThread, &QThread::finished, netlinkThread, &QObject::deleteLater);
    QObject::connect(netlinkReader, &NetlinkReader::finished, netlinkThread, &QThread::quit);
    QObject::connect(netlinkReader, &NetlinkReader::finished, netlinkReader, &QObject::deleteLater);
    netlinkThread->start();

    // Built for the internal interface; it only acts through the network-error connection made at
    // the end.
    auto *phy = new PHYInterface(NetworkUtils::GetInternalInterfaceName());

    m_sender = new MulticastSender(m_store, m_statistics);
    // The socket exists before any InterfaceUp can reach the sender.
    m_sender->InitSocket();
    QObject::connect(netlinkReader, &NetlinkReader::InterfaceUp, m_sender,
                     &MulticastSender::InterfaceUp);
    QObject::connect(m_store, &DataStore::TimestampUpdate, m_sender,
                     &MulticastSender::SendRegistration);

    // Acks from the network are handed to the Fastnet compiler, whose commands go out through the
    // same sender.
    m_protocol = new ProtocolHandler(m_store, m_sender);
    m_fastnet = new FastnetCompiler(m_sender, &m_app);
    QObject::connect(m_protocol, &ProtocolHandler::RecievedAck, m_fastnet,
                     &FastnetCompiler::HandleAck);

    // Needs the protocol handler, the graphs and the statistics made above, and must come before
    // the connections to m_webRequests below.
    startWebInterface();

    QObject::connect(m_webRequests, &WebRequestHandler::WRH_ChangeToPage, m_store,
                     [store = m_store](int page) { store->SetActivePage(uchar(page)); });
    QObject::connect(m_webRequests, &WebRequestHandler::WRH_ChangeToAdjacentPage, m_store,
                     [store = m_store](bool next) {
                         if (next)
                             store->SetNextActivePage();
                         else
                             store->SetPreviousActivePage();
                     });
    QObject::connect(m_webRequests, &WebRequestHandler::WRH_ReloadScreensaverImage, m_store,
                     &DataStore::reloadSplash);
    QObject::connect(m_protocol, &ProtocolHandler::PH_ReloadScreensaverImage, m_store,
                     &DataStore::reloadSplash);
    QObject::connect(m_webRequests, &WebRequestHandler::WRH_ToggleScreensaver, m_store,
                     &DataStore::toggleSplash);
    // A toggle from the network goes to its own store slot, apart from the web interface's.
    QObject::connect(m_protocol, &ProtocolHandler::PH_ToggleScreensaver, m_store,
                     &DataStore::toggleSplashFromNetwork);
    QObject::connect(m_store, &DataStore::splashToggled, m_backend, &Backend::toggleSplash);

    MulticastReader *reader = nullptr;
    // Four readers, one per port, each given the protocol handler; after the loop reader points at
    // the last one made.
    for (const quint16 port : { KVProtocol::cPortSplash, KVProtocol::cPortStatus,
                                KVProtocol::cPortFastnet, KVProtocol::cPortFastnetAck }) {
        reader = new MulticastReader(m_protocol);
        reader->InitNetwork(port);
        QObject::connect(netlinkReader, &NetlinkReader::InterfaceUp, reader,
                         &MulticastReader::InterfaceUp);
    }
    // Only the last reader's failure (port 2041) is worth a look at the PHY.
    QObject::connect(reader, &MulticastReader::NetworkError, phy,
                     &PHYInterface::HandleNetworkError);
}

void Startup::connectMicrocontroller()
{
    // Key messages from the microcontroller are decoded by ButtonReader.
    QObject::connect(m_pic, &PICCommunication::buttonString, m_buttonReader,
                     &ButtonReader::handleButtonMessage);
    QObject::connect(m_pic, &PICCommunication::PICBoot, m_store, &DataStore::setPICBootVersion);
    QObject::connect(m_pic, &PICCommunication::PICMain, m_store, &DataStore::setPICMainVersion);
    QObject::connect(m_store, &DataStore::LightingUpdate, m_pic,
                     &PICCommunication::sendScreenLighting);
    QObject::connect(m_store, &DataStore::powerSaveToggled, m_pic,
                     &PICCommunication::handlePowerSave);
    QObject::connect(m_store, &DataStore::resetPIC, m_pic, &PICCommunication::PICReset);
    QObject::connect(m_store, &DataStore::ButtonLightingUpdate, m_pic,
                     &PICCommunication::sendButtonLighting);
    QObject::connect(m_store, &DataStore::KeySensitivty, m_pic,
                     &PICCommunication::setKeySensitivity);
    QObject::connect(m_buttonReader, &ButtonReader::resetKeyboard, m_pic,
                     &PICCommunication::KeyboardReset);
    PICCommunication *pic = m_pic;
    Backend *backend = m_backend;
    // Captures the two pointers rather than this, so the lambda does not depend on the Startup
    // object.
    QObject::connect(m_backend, &Backend::RequestTestPageText, m_backend, [pic, backend] {
        emit backend->testPageText(pic->getLogText(), pic->offsetLine);
    });
    // The transfer starts once the request that asked for it has been answered.
    QObject::connect(m_webRequests, &WebRequestHandler::WRH_bootload, m_pic,
                     &PICCommunication::handleBootload, Qt::QueuedConnection);
    // The service page's "Force Bootload" starts the same transfer, once the menu has
    // finished with the key press.
    QObject::connect(m_menu, &MenuHandler::forceBootload, m_pic, &PICCommunication::handleBootload,
                     Qt::QueuedConnection);
}

void Startup::startWebInterface()
{
    // Like the network objects, both live until the process ends.
    m_webRequests = new WebRequestHandler(m_store, m_protocol, m_graphs, m_statistics);
    // The result of Start is ignored; start-up goes on either way.
    m_webSocket = new WebSocket(m_webRequests, WebSocket::configuredPort());
    (void)m_webSocket->Start();
}

void Startup::addModuleImportPath(QQmlEngine &engine)
{
    // The root under which the Zelvo module and Main.qml sit in the resources.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

void Startup::connectStoreToBackend(DataStore *store, Backend *backend)
{
    // String-based connections are matched at run time, so a misspelt signature only shows as a
    // warning in the log. The grid update is queued, so populateGrid runs after the store's call
    // returns.
    QObject::connect(store, SIGNAL(ConfigUpdate(QList<Backend::Cell>)), backend,
                     SLOT(populateGrid(QList<Backend::Cell>)), Qt::QueuedConnection);
    QObject::connect(store, SIGNAL(MOBPageUpdate(bool, QList<Backend::Cell>)), backend,
                     SLOT(populateMOB(bool, QList<Backend::Cell>)));
    QObject::connect(store, SIGNAL(AlarmUpdate(bool)), backend, SLOT(showAlarm(bool)));
    QObject::connect(store, &DataStore::PageChange, backend, &Backend::changePage,
                     Qt::QueuedConnection);
    QObject::connect(store, &DataStore::TitleUpdate, backend, &Backend::headingUpdate);
    QObject::connect(store, &DataStore::OrientationUpdate, backend, &Backend::changeOrientation);
    QObject::connect(store, &DataStore::SplashUpdate, backend, &Backend::loadSplash);
    QObject::connect(store, &DataStore::MenuTheme, backend, &Backend::menuTheme);
}

void Startup::connectGraphHistory(DataStore *store, GraphDataStore *graphs, Backend *backend)
{
    // Old history is loaded once, on the first epoch, like the clock.
    QObject::connect(store, &DataStore::TimestampEpochUpdate, graphs, &GraphDataStore::loadOldData,
                     Qt::SingleShotConnection);
    // First receiver of every value: the history, then page switching, then the views.
    QObject::connect(store, &DataStore::DataUpdate, graphs, &GraphDataStore::handleData);
    QObject::connect(graphs, &GraphDataStore::dataForGraph, backend, &Backend::dataForGraph);
    // Direct, so the graph check runs inside the request. The MOB property picks the man-overboard
    // page's cells; an index out of range, say 5 on a page of 4 cells, is ignored.
    QObject::connect(
        backend, &Backend::requestNewGraph, backend,
        [store, graphs, backend](int cellIndex) {
            const bool mob = backend->property("MOB").toBool();
            const QList<Backend::Cell> cells = store->GetCellDefinitions(store->GetActivePage(mob));
            if (cellIndex >= 0 && cellIndex < cells.size())
                graphs->checkForGraph(cells.at(cellIndex));
        },
        Qt::DirectConnection);
}
