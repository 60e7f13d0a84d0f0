#include "app/Backend.h"
#include "app/ButtonReader.h"
#include "app/GPIOWriter.h"
#include "app/PICCommunication.h"
#include "app/StartupEnvironment.h"
#include "data/DataStore.h"
#include "data/Logger.h"

#include <QGuiApplication>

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

    return app.exec();
}
