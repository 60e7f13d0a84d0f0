# The stand-in devices of a development machine, below a display's home: sourced by
# tools/run.sh, tools/killsave.sh, tools/floodcheck.sh and bench/display_session.sh, so
# that the display run by any of them touches nothing of this machine. This machine's
# serial ports, GPIO lines, I2C buses, sensor inputs, network configuration and the
# board's commands are not the board's.
#
#   zelvo_device_environment HOME [keep]
#
# exports the device and system paths of the display below HOME: the microcontroller's
# serial line, the key and alarm GPIO chips and the I2C bus (all absent there, which the
# display logs once and runs on), the board's sensor inputs with plausible readings
# (12 V, 45 °C CPU, 40 °C PMIC; written only where no reading is there yet), the
# systemd-networkd folder, and stand-ins for "fw_setenv", "networkctl" and "systemctl"
# that only note their call in HOME/commands.log (first on PATH). With "keep", a variable
# already set in the environment is left as it is.

zelvo_device_environment() {
    local home=$1 keep=${2:-}
    local sensors=$home/dev/sensors standins=$home/bin
    mkdir -p "$sensors" "$standins"
    _zelvo_device_set() { # variable value
        if [ "$keep" = keep ] && [ -n "${!1:-}" ]; then export "${1?}"; else export "$1=$2"; fi
    }
    _zelvo_device_set ZELVO_SERIAL_DEVICE "$home/dev/ttyLP0"
    _zelvo_device_set ZELVO_KEY_GPIO_CHIP "$home/dev/gpiochip-key"
    _zelvo_device_set ZELVO_ALARM_GPIO_CHIP "$home/dev/gpiochip-alarm"
    _zelvo_device_set ZELVO_I2C_DEVICE "$home/dev/i2c-sensor"
    [ -e "$sensors/in_voltage0_raw" ] || echo 1300 > "$sensors/in_voltage0_raw"
    [ -e "$sensors/in_voltage1_raw" ] || echo 0 > "$sensors/in_voltage1_raw"
    [ -e "$sensors/cpu_temp1_input" ] || echo 45000 > "$sensors/cpu_temp1_input"
    [ -e "$sensors/pmic_temp1_input" ] || echo 40000 > "$sensors/pmic_temp1_input"
    _zelvo_device_set ZELVO_VOLTAGE_PATH "$sensors/in_voltage0_raw"
    _zelvo_device_set ZELVO_HARDWARE_VERSION_PATH "$sensors/in_voltage1_raw"
    _zelvo_device_set ZELVO_CPU_TEMP_PATH "$sensors/cpu_temp1_input"
    _zelvo_device_set ZELVO_PMIC_TEMP_PATH "$sensors/pmic_temp1_input"
    _zelvo_device_set ZELVO_NETWORKD_DIR "$home/etc/systemd/network"
    local command
    for command in fw_setenv networkctl systemctl; do
        printf '#!/bin/sh\necho "$(date +%%T) %s $*" >> "%s"\n' "$command" "$home/commands.log" \
            > "$standins/$command"
        chmod +x "$standins/$command"
    done
    case ":$PATH:" in
        *":$standins:"*) ;;
        *) export PATH=$standins:$PATH ;;
    esac
    unset -f _zelvo_device_set
}
