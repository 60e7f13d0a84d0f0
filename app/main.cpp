#include "app/Backend.h"
#include "app/ButtonReader.h"
#include "app/GPIOWriter.h"
#include "app/PICCommunication.h"
#include "app/StartupEnvironment.h"
#include "app/Statistics.h"
#include "data/DataStore.h"
#include "data/Logger.h"
#include "network/FastnetCompiler.h"
#include "network/KVProtocol.h"
#include "network/MulticastReader.h"
#include "network/MulticastSender.h"
#include "network/NetlinkReader.h"
#include "network/NetworkUtils.h"
#include "network/ProtocolHandler.h"
#include "network/phyreader.h"

#include <QGuiApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char *argv[])
{
    std::fputs("Software start", stdout);
    std::fflush(stdout);

    StartupEnvironment::apply();
    StartupEnvironment::enterHome();

    qInstallMessageHandler(ZelvoInternalLog);
    qInfo("==========================================");
    qInfo("==              START UP                ==");
    qInfo("==========================================");

    QGuiApplication app(argc, argv);

    auto *backend = new Backend(&app);
    Q_UNUSED(backend);

    // Lives until the process ends, like every network object that will use it.
    auto *store = new DataStore();
    Q_UNUSED(store);

    auto *statistics = new Statistics(&app);

    // The display network. The interface monitor runs on a thread of its own and reaches
    // the sender and the readers through queued calls. The network objects live until
    // the process ends.
    auto *netlinkReader = new NetlinkReader();
    auto *netlinkThread = new QThread();
    netlinkReader->moveToThread(netlinkThread);
    QObject::connect(netlinkThread, &QThread::started, netlinkReader, &NetlinkReader::NetlinkThread);
    QObject::connect(netlinkThread, &QThread::finished, netlinkThread, &QObject::deleteLater);
    QObject::connect(netlinkReader, &NetlinkReader::finished, netlinkThread, &QThread::quit);
    QObject::connect(netlinkReader, &NetlinkReader::finished, netlinkReader, &QObject::deleteLater);
    netlinkThread->start();

    auto *phy = new PHYInterface(NetworkUtils::GetInternalInterfaceName());

    auto *sender = new MulticastSender(store, statistics);
    sender->InitSocket();
    QObject::connect(netlinkReader, &NetlinkReader::InterfaceUp, sender, &MulticastSender::InterfaceUp);
    QObject::connect(store, &DataStore::TimestampUpdate, sender, &MulticastSender::SendRegistration);

    auto *protocol = new ProtocolHandler(store, sender);
    QObject::connect(protocol, &ProtocolHandler::PH_ReloadScreensaverImage, store, &DataStore::reloadSplash);
    QObject::connect(protocol, &ProtocolHandler::PH_ToggleScreensaver, store, &DataStore::toggleSplash);

    auto *fastnetCommands = new FastnetCompiler(sender, &app);
    QObject::connect(protocol, &ProtocolHandler::RecievedAck, fastnetCommands, &FastnetCompiler::HandleAck);

    MulticastReader *reader = nullptr;
    for (const quint16 port : { KVProtocol::cPortSplash, KVProtocol::cPortStatus,
                                KVProtocol::cPortFastnet, KVProtocol::cPortFastnetAck }) {
        reader = new MulticastReader(protocol);
        reader->InitNetwork(port);
        QObject::connect(netlinkReader, &NetlinkReader::InterfaceUp, reader, &MulticastReader::InterfaceUp);
    }
    // Only the last reader's failure (port 2041) is worth a look at the PHY.
    QObject::connect(reader, &MulticastReader::NetworkError, phy, &PHYInterface::HandleNetworkError);

    // Keypad, alarm output and the microcontroller link. The link comes last: it may
    // update the microcontroller's firmware before it sends its start-up commands.
    auto *buttonReader = new ButtonReader(store, &app);
    auto *alarmOutput = new GPIOWriter(&app);
    Q_UNUSED(alarmOutput); // switched by the application state machine
    auto *pic = new PICCommunication(&app);
    QObject::connect(pic, &PICCommunication::buttonString, buttonReader,
                     &ButtonReader::handleButtonMessage);
    QObject::connect(pic, &PICCommunication::PICBoot, store, &DataStore::setPICBootVersion);
    QObject::connect(pic, &PICCommunication::PICMain, store, &DataStore::setPICMainVersion);
    QObject::connect(store, &DataStore::LightingUpdate, pic, &PICCommunication::sendScreenLighting);
    QObject::connect(store, &DataStore::powerSaveToggled, pic, &PICCommunication::handlePowerSave);
    QObject::connect(store, &DataStore::resetPIC, pic, &PICCommunication::PICReset);
    QObject::connect(store, &DataStore::ButtonLightingUpdate, pic,
                     &PICCommunication::sendButtonLighting);
    QObject::connect(store, &DataStore::KeySensitivty, pic, &PICCommunication::setKeySensitivity);
    QObject::connect(buttonReader, &ButtonReader::resetKeyboard, pic,
                     &PICCommunication::KeyboardReset);

    Statistics::StartUpTimer();
    return app.exec();
}
