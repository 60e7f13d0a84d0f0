#include "tests/support/ProgramSandbox.h"

#include <QFile>

ProgramSandbox::ProgramSandbox()
    : m_serial("ZELVO_SERIAL_DEVICE", QFile::encodeName(store.home.file("dev/ttyLP0")))
    , m_keyChip("ZELVO_KEY_GPIO_CHIP", QFile::encodeName(store.home.file("dev/gpiochip-key")))
    , m_alarmChip("ZELVO_ALARM_GPIO_CHIP", QFile::encodeName(store.home.file("dev/gpiochip-alarm")))
    , m_subnet("ZELVO_DISPLAY_SUBNET", "127.0.0.0/8")
{
}
