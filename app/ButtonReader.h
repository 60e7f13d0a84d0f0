#pragma once

#include "app/Gpio.h"

#include <QObject>
#include <QString>

#include <array>
#include <memory>

class DataStore;
class QSocketNotifier;
class SingleShotTimer;

// Turns the keypad into navigation signals. The microcontroller reports the pressed
// keys as a decimal bit mask; a further page key sits on a GPIO line. Every new single
// press is reported, the arrows repeat while held, the lighting key acts on release or
// on a long press, the two arrows held together toggle the keypad lock, and a locked
// keypad or a shown screensaver swallows presses.
class ButtonReader : public QObject
{
    Q_OBJECT

public:
    ButtonReader(DataStore *store, QObject *parent = nullptr);
    ~ButtonReader() override;

public slots:
    virtual void handleButtonMessage(QString message);
    virtual void enableTestMode();
    virtual void disableTestMode();
    void onGpioEvent();
    void debounceTimeout();
    void resetOnHold();

signals:
    void pressedButton(int button);
    void pressedPage();
    void pressedUp();
    void pressedDown();
    void pressedMenu();
    void pressedLighting();
    void resetKeyboard();
    void lockKeyboard(bool lock);
    void exitMenu();

private:
    static constexpr int kKeyCount = 5;

    void openGpioKey();
    void sendSignals(int key);
    void repeatTimeout(int key);
    void toggleLock();
    [[nodiscard]] bool isPortrait() const;

    DataStore *dataStore;
    std::unique_ptr<gpio::chip> gpioChip;
    std::unique_ptr<gpio::line_request> gpioRequest;
    QSocketNotifier *gpioNotifier = nullptr;
    SingleShotTimer *debounceTimer;
    bool gpioKeyDown = false;
    bool locked = false;
    bool testMode = false;
    SingleShotTimer *lockTimer;
    bool lightingPending = false;
    SingleShotTimer *holdTimer;
    std::array<SingleShotTimer *, kKeyCount> repeatTimers {};
    // A single press has been reported since the last report with no key down.
    bool lastCount = false;
    gpio::edge_event_buffer gpioEvents { 64 };
};
