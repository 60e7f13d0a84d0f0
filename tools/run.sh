#!/usr/bin/env bash
# Sets up, builds and starts the display with its home in ./run-home.
# In a desktop session it opens a window; without one it runs offscreen.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZELVO_BUILD_DIR:-$here/build}
ZELVO_BUILD_DIR=$build "$here/tools/setup.sh"

export ZELVO_HOME=${ZELVO_HOME:-$here/run-home}
mkdir -p "$ZELVO_HOME"
if [ -z "${QT_QPA_PLATFORM:-}" ]; then
    if [ -n "${DISPLAY:-}" ]; then export QT_QPA_PLATFORM=xcb; else export QT_QPA_PLATFORM=offscreen; fi
fi
# This machine's own serial ports and GPIO lines are not the board's: leave them alone
# unless they are named. The display then logs them as missing and runs on.
export ZELVO_SERIAL_DEVICE=${ZELVO_SERIAL_DEVICE:-$ZELVO_HOME/dev/ttyLP0}
export ZELVO_KEY_GPIO_CHIP=${ZELVO_KEY_GPIO_CHIP:-$ZELVO_HOME/dev/gpiochip-key}
export ZELVO_ALARM_GPIO_CHIP=${ZELVO_ALARM_GPIO_CHIP:-$ZELVO_HOME/dev/gpiochip-alarm}
# Nor its I2C buses. The board's sensor inputs come from a small tree of plausible
# readings (12 V, 45 °C), so that the display shows no sensor warnings.
export ZELVO_I2C_DEVICE=${ZELVO_I2C_DEVICE:-$ZELVO_HOME/dev/i2c-sensor}
sensors=$ZELVO_HOME/dev/sensors
mkdir -p "$sensors"
[ -e "$sensors/in_voltage0_raw" ] || echo 1300 > "$sensors/in_voltage0_raw"
[ -e "$sensors/in_voltage1_raw" ] || echo 0 > "$sensors/in_voltage1_raw"
[ -e "$sensors/cpu_temp1_input" ] || echo 45000 > "$sensors/cpu_temp1_input"
[ -e "$sensors/pmic_temp1_input" ] || echo 40000 > "$sensors/pmic_temp1_input"
export ZELVO_VOLTAGE_PATH=${ZELVO_VOLTAGE_PATH:-$sensors/in_voltage0_raw}
export ZELVO_HARDWARE_VERSION_PATH=${ZELVO_HARDWARE_VERSION_PATH:-$sensors/in_voltage1_raw}
export ZELVO_CPU_TEMP_PATH=${ZELVO_CPU_TEMP_PATH:-$sensors/cpu_temp1_input}
export ZELVO_PMIC_TEMP_PATH=${ZELVO_PMIC_TEMP_PATH:-$sensors/pmic_temp1_input}
# Nor its network configuration: the menu's address change writes below the home.
export ZELVO_NETWORKD_DIR=${ZELVO_NETWORKD_DIR:-$ZELVO_HOME/etc/systemd/network}
# Nor its system: the board's commands (orientation, address change) are stand-ins
# here that only note their call in $ZELVO_HOME/commands.log.
standins=$ZELVO_HOME/bin
mkdir -p "$standins"
for command in fw_setenv networkctl systemctl; do
    printf '#!/bin/sh\necho "$(date +%%T) %s $*" >> "%s"\n' "$command" "$ZELVO_HOME/commands.log" \
        > "$standins/$command"
    chmod +x "$standins/$command"
done
export PATH=$standins:$PATH
echo "Display home: $ZELVO_HOME (logs in www/logs/event_logs/)"

# The display network of a development machine is its loopback interface, fed by the
# bus simulator (ZELVO_BUSSIM=0 leaves it out, for a real display network set
# ZELVO_DISPLAY_SUBNET=172.16.0.0/16).
export ZELVO_DISPLAY_SUBNET=${ZELVO_DISPLAY_SUBNET:-127.0.0.0/8}
if [ "${ZELVO_BUSSIM:-1}" != 0 ]; then
    "$build/tools/zelvo-bussim" --address 127.0.0.1 --port 2040 &
    bussim_pid=$!
    trap 'kill "$bussim_pid" 2>/dev/null || true' EXIT
fi
# On a terminal the keypad tool plays the board's microcontroller: keys typed here
# reach the display as key presses (ZELVO_KEYPAD=0 leaves it out). The display's own
# output then goes to $ZELVO_HOME/display.log.
if [ "${ZELVO_KEYPAD:-1}" != 0 ] && [ -t 0 ]; then
    mkdir -p "$(dirname "$ZELVO_SERIAL_DEVICE")"
    echo "Display output: $ZELVO_HOME/display.log"
    "$build/tools/zelvo-keypad" --device "$ZELVO_SERIAL_DEVICE" \
        --log "$ZELVO_HOME/display.log" -- "$build/appZelvo" "$@"
    exit
fi
"$build/appZelvo" "$@"
