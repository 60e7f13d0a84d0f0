#pragma once

#include "app/Gpio.h"

#include <QString>

// Where the board's two GPIO lines are: the variant's chip and offset, each
// overridable by an environment variable (development machines, tests).
struct GpioLineAddress
{
    QString chip;
    gpio::line::offset offset = 0;
};

namespace GpioLines {
// The page key: ZELVO_KEY_GPIO_CHIP, ZELVO_KEY_GPIO_LINE.
[[nodiscard]] GpioLineAddress key();
// The alarm output: ZELVO_ALARM_GPIO_CHIP, ZELVO_ALARM_GPIO_LINE.
[[nodiscard]] GpioLineAddress alarm();
} // namespace GpioLines
