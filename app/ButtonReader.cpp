/*
 * Decodes keypad reports from the microcontroller and edges on the GPIO page key into navigation
 * signals. handleButtonMessage takes each report's bit mask, reports the first message of a single
 * press and starts that key's repeat timer, or runs the lock-chord and reset-hold timers while two
 * or more keys are down. repeatTimeout then repeats the arrows at halving intervals or acts on a
 * long lighting press. GPIO edges are read by onGpioEvent and settled by a debounce timer before
 * debounceTimeout reports a page press. The locked and testMode flags decide what a press does.
 */
#include "app/ButtonReader.h"

#include "app/GpioLines.h"
#include "app/PICReplyParser.h"
#include "app/SingleShotTimer.h"
#include "data/DataStore.h"

#include <QDebug>
#include <QSocketNotifier>

#include <system_error>

namespace {

// Each key's value is both its bit in the reported mask and its index into repeatTimers.
enum Key { PAGE = 0, UP = 1, DOWN = 2, MENU = 3, LIGHTING = 4 };

constexpr int kFirstRepeatMs = 800;
constexpr int kFastestRepeatMs = 50;
constexpr int kLongPressMs = 2000;
constexpr int kLockChordMs = 200;
constexpr int kResetHoldMs = 10000;
constexpr int kDebounceMs = 50;
constexpr int kLockChordMask = (1 << UP) | (1 << DOWN);

// The keypad lights in the key's colour while the test page runs.
constexpr ButtonLighting kTestColours[]
    = { BUTTON_RED, BUTTON_GREEN, BUTTON_BLUE, BUTTON_WHITE, BUTTON_OFF };

} // namespace

ButtonReader::ButtonReader(DataStore *store, QObject *parent)
    : QObject(parent)
    , dataStore(store)
    , debounceTimer(SingleShotTimer::create(this))
    , lockTimer(SingleShotTimer::create(this))
    , holdTimer(SingleShotTimer::create(this))
{
    // Opened before the timers are wired; on failure the page key stays silent and the debounce
    // timer is never connected.
    openGpioKey();

    holdTimer->setInterval(kResetHoldMs);
    connect(holdTimer, &SingleShotTimer::timeout, this, &ButtonReader::resetOnHold);
    lockTimer->setInterval(kLockChordMs);
    connect(lockTimer, &SingleShotTimer::timeout, this, &ButtonReader::toggleLock);
    for (int key = 0; key < kKeyCount; ++key) {
        repeatTimers[key] = SingleShotTimer::create(this);
        connect(repeatTimers[key], &SingleShotTimer::timeout, this,
                [this, key] { repeatTimeout(key); });
    }

    locked = dataStore->IsKeypadLock();
}

ButtonReader::~ButtonReader()
{
    // The notifier is disabled before the request closes the descriptor it watches, and the
    // request is released before its chip.
    if (gpioNotifier)
        gpioNotifier->setEnabled(false);
    gpioRequest.reset();
    gpioChip.reset();
}

void ButtonReader::openGpioKey()
{
    const GpioLineAddress line = GpioLines::key();
    try {
        gpioChip = std::make_unique<gpio::chip>(line.chip.toStdString());
    } catch (const std::system_error &error) {
        qWarning() << "Failed to open GPIO chip:" << line.chip << ", error:" << error.what();
        return;
    }
    try {
        gpioRequest = std::make_unique<gpio::line_request>(
            gpioChip->prepare_request()
                .set_consumer("ButtonReader")
                .add_line_settings(line.offset,
                                   gpio::line_settings()
                                       .set_direction(gpio::line::direction::INPUT)
                                       .set_bias(gpio::line::bias::PULL_UP)
                                       .set_edge_detection(gpio::line::edge::BOTH))
                .do_request());
    } catch (const std::system_error &error) {
        qWarning() << "Failed to request GPIO line" << line.offset << ", error:" << error.what();
        return;
    }

    gpioNotifier = new QSocketNotifier(gpioRequest->fd(), QSocketNotifier::Read, this);
    connect(gpioNotifier, &QSocketNotifier::activated, this, &ButtonReader::onGpioEvent);
    connect(debounceTimer, &SingleShotTimer::timeout, this, &ButtonReader::debounceTimeout);
    qInfo() << "ButtonReader initialized on line" << line.offset;
}

void ButtonReader::handleButtonMessage(QString message)
{
    // Only the low eight bits count; a report of "6" gives mask 0b110, UP and DOWN, pressedCount
    // 2, so the lock chord starts.
    const int mask = PICReplyParser::number(message) & 0xFF;
    int pressedCount = 0;
    int pressedKey = -1;
    for (int key = 0; key < kKeyCount; ++key) {
        if (mask & (1 << key)) {
            ++pressedCount;
            pressedKey = key;
        }
    }
    const bool lightingDown = mask & (1 << LIGHTING);

    for (int key = 0; key < LIGHTING; ++key) {
        if (!(mask & (1 << key)))
            repeatTimers[key]->stop();
    }

    // Lighting alone: the chord timers stop and the press goes on to be reported or held.
    if (lightingDown && pressedCount == 1) {
        holdTimer->stop();
        lockTimer->stop();
    } else {
        if (!lightingDown) {
            repeatTimers[LIGHTING]->stop();
            // Lighting was released before its long-press timer fired, so the deferred short press
            // is reported now.
            if (lightingPending) {
                lightingPending = false;
                emit pressedLighting();
            }
        }

        // A chord cancels any pending lighting press and every repeat. Only up plus down arms the
        // lock timer, and the reset-hold timer is not restarted, so it counts from when the chord
        // began.
        if (pressedCount >= 2) {
            lightingPending = false;
            for (SingleShotTimer *timer : repeatTimers)
                timer->stop();
            if (mask == kLockChordMask)
                lockTimer->start();
            else
                lockTimer->stop();
            if (!holdTimer->isActive())
                holdTimer->start();
            return;
        }

        holdTimer->stop();
        lockTimer->stop();

        // All keys are up, so the next single press counts as new.
        if (pressedCount == 0) {
            lastCount = false;
            return;
        }
    }

    // Only the first message of a press is reported; later reports of the same held key are left
    // to the repeat timer. Lighting waits kLongPressMs (2000) for its long-press action, the other
    // keys wait kFirstRepeatMs (800) for their first repeat.
    if (!lastCount) {
        emit pressedButton(pressedKey);
        sendSignals(pressedKey);
        repeatTimers[pressedKey]->start(pressedKey == LIGHTING ? kLongPressMs : kFirstRepeatMs);
    }
    lastCount = true;
}

void ButtonReader::sendSignals(int key)
{
    // Presses are dropped while locked, but the chord timers in handleButtonMessage still run, so
    // the lock can still be undone.
    if (locked)
        return;
    if (dataStore->IsScreensaverActive()) {
        // The press only wakes the display.
        dataStore->toggleSplash(false);
        return;
    }
    if (testMode) {
        // Key indexes 0 to 4 pick the keypad colour from kTestColours.
        emit dataStore->ButtonLightingUpdate(5, kTestColours[key]);
        return;
    }
    switch (key) {
    case PAGE:
        emit pressedPage();
        break;
    case UP:
        // In portrait the arrows are swapped, so the keypad's up key moves down.
        if (isPortrait())
            emit pressedDown();
        else
            emit pressedUp();
        break;
    case DOWN:
        if (isPortrait())
            emit pressedUp();
        else
            emit pressedDown();
        break;
    case MENU:
        emit pressedMenu();
        break;
    case LIGHTING:
        // Deferred: reported on release in handleButtonMessage, or dropped if a long press fires
        // first.
        lightingPending = true;
        break;
    }
}

void ButtonReader::repeatTimeout(int key)
{
    if (locked)
        return;
    if (testMode) {
        emit exitMenu();
        return;
    }
    switch (key) {
    case UP:
    case DOWN: {
        sendSignals(key);
        const int previous = repeatTimers[key]->interval();
        // The interval halves on each repeat until it is no longer above 99, then stays at 50:
        // 800, 400, 200, 100, 50, 50.
        repeatTimers[key]->start(previous > 99 ? previous / 2 : kFastestRepeatMs);
        break;
    }
    case LIGHTING:
        dataStore->toggleSplash(true);
        lightingPending = false;
        emit exitMenu();
        break;
    default:
        break;
    }
}

void ButtonReader::toggleLock()
{
    locked = !locked;
    dataStore->SetKeypadLock(locked);
    emit lockKeyboard(locked);
}

void ButtonReader::resetOnHold()
{
    emit resetKeyboard();
}

void ButtonReader::enableTestMode()
{
    testMode = true;
}

void ButtonReader::disableTestMode()
{
    testMode = false;
}

bool ButtonReader::isPortrait() const
{
    return (dataStore->GetOrientation()
            & (Qt::PortraitOrientation | Qt::InvertedPortraitOrientation))
        != 0;
}

void ButtonReader::onGpioEvent()
{
    if (!gpioRequest)
        return;
    try {
        // Only the last edge of the batch matters. With the pull-up, a falling edge means the key
        // is down.
        const std::size_t count = gpioRequest->read_edge_events(gpioEvents);
        if (count > 0) {
            gpioKeyDown = gpioEvents.get_event(static_cast<unsigned>(count - 1)).type()
                == gpio::edge_event::event_type::FALLING_EDGE;
        }
    } catch (const std::system_error &error) {
        qInfo() << "Failed to read GPIO event:" << error.what();
        return;
    }
    // Bounces within the window do not move it.
    if (!debounceTimer->isActive())
        debounceTimer->start(kDebounceMs);
}

void ButtonReader::debounceTimeout()
{
    // The level is read after the 50 ms window, so a key released within it reports nothing.
    if (gpioKeyDown) {
        emit pressedButton(PAGE);
        emit pressedPage();
    }
    gpioKeyDown = false;
}
