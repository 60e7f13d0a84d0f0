#pragma once

#include <QString>

#include <memory>

class Backend;
class ButtonReader;
class GPIOWriter;
class GraphDataStore;
class PICCommunication;
class DataStore;
class FastnetCompiler;
class MenuHandler;
class MulticastSender;
class ProtocolHandler;
class QGuiApplication;
class QMLStateMachine;
class QQmlApplicationEngine;
class QQmlEngine;
class Statistics;
class WebRequestHandler;
class WebSocket;

// Creates every long-lived object of the program once, in the fixed order, publishes
// what the views need, loads the main window and wires the objects to each other.
// main() runs it; the end-to-end tests and the screenshot tool run the same start-up.
class Startup
{
public:
    // Everything before the application object exists: the first line on standard
    // output, the display environment, the working directory, the message handler and
    // the start-up banner.
    static void prepareProcess();
    // The shut-down banner, at every orderly end of the event loop.
    static void logShutDown();

    // The first 11 bytes of the file "serial" in the working directory; empty (with a
    // warning) when it cannot be opened.
    [[nodiscard]] static QString readSerialNumber();

    // Sets the system clock from the first network time only; later times are ignored.
    static void connectClockHandler(DataStore *store);

    // The store's page, title, orientation, screensaver and theme signals to the back end.
    static void connectStoreToBackend(DataStore *store, Backend *backend);

    // Every channel value into the history, the saved history loaded at the first network
    // time, and the graph cells' requests answered from it through the back end.
    static void connectGraphHistory(DataStore *store, GraphDataStore *graphs, Backend *backend);

    // Where the views find the module Zelvo (built in from Qt 6.5 on).
    static void addModuleImportPath(QQmlEngine &engine);

    explicit Startup(QGuiApplication &app);
    ~Startup();
    Startup(const Startup &) = delete;
    Startup &operator=(const Startup &) = delete;

    [[nodiscard]] Backend &backend() const { return *m_backend; }
    [[nodiscard]] DataStore &store() const { return *m_store; }
    [[nodiscard]] QQmlApplicationEngine &engine() const { return *m_engine; }
    [[nodiscard]] Statistics &statistics() const { return *m_statistics; }
    [[nodiscard]] GraphDataStore &graphs() const { return *m_graphs; }
    [[nodiscard]] PICCommunication &microcontroller() const { return *m_pic; }
    [[nodiscard]] QMLStateMachine &stateMachine() const { return *m_stateMachine; }
    [[nodiscard]] MenuHandler &menu() const { return *m_menu; }
    [[nodiscard]] WebSocket &webSocket() const { return *m_webSocket; }

private:
    void applyFont();
    // The display network's objects live until the process ends, like the store.
    void startDisplayNetwork();
    void connectMicrocontroller();
    // The HTTP control interface, started at once.
    void startWebInterface();

    QGuiApplication &m_app;
    Backend *m_backend = nullptr;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // Like the network objects, the store lives until the process ends.
    DataStore *m_store = nullptr;
    Statistics *m_statistics = nullptr;
    GraphDataStore *m_graphs = nullptr;
    MulticastSender *m_sender = nullptr;
    ProtocolHandler *m_protocol = nullptr;
    FastnetCompiler *m_fastnet = nullptr;
    ButtonReader *m_buttonReader = nullptr;
    GPIOWriter *m_alarmOutput = nullptr;
    MenuHandler *m_menu = nullptr;
    QMLStateMachine *m_stateMachine = nullptr;
    PICCommunication *m_pic = nullptr;
    WebRequestHandler *m_webRequests = nullptr;
    WebSocket *m_webSocket = nullptr;
};
