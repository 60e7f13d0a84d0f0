# The stand-in devices of a development machine, below a display's home: sourced by
# tools/run.sh, tools/killsave.sh, tools/floodcheck.sh, tools/endcheck.py and the bench
# scripts, so that the display run by any of them touches nothing of this machine. This
# machine's serial ports, GPIO lines, I2C buses, sensor inputs, network configuration and
# the board's commands are not the board's.
#
#   zelvo_device_environment HOME [keep]
#
# makes and exports the stand-ins of tools/device_inputs.txt below HOME, the one list of
# them that the tests' fixtures read too: the microcontroller's serial line, the key and
# alarm GPIO chips and the I2C bus (all absent there, which the display logs once and runs
# on), the board's sysfs inputs and device-tree model with plausible readings (written only
# where no reading is there yet), the interface counters and the systemd-networkd folder,
# the display network on loopback, and stand-ins for the board's commands ("fw_setenv",
# "networkctl", "systemctl") that only note their call in HOME/commands.log (first on
# PATH). With "keep", a variable already set in the environment is left as it is.

zelvo_device_inputs=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/device_inputs.txt

zelvo_device_environment() {
    local home=$1 keep=${2:-} name kind where content path folder
    if [ ! -r "$zelvo_device_inputs" ]; then
        echo "device_env: $zelvo_device_inputs missing" >&2
        return 1
    fi
    while read -r name kind where content; do
        case $name in '' | '#'*) continue ;; esac
        path=$home/$where
        case $kind in
        absent) mkdir -p "$(dirname "$path")" ;;
        file)
            mkdir -p "$(dirname "$path")"
            [ -e "$path" ] || printf '%b' "$content" > "$path"
            ;;
        folder) mkdir -p "$path" ;;
        value) path=$where ;;
        command)
            mkdir -p "$(dirname "$path")"
            printf '#!/bin/sh\necho "$(date +%%T) %s $*" >> "%s"\n' "$name" "$home/commands.log" \
                > "$path"
            chmod +x "$path"
            folder=$(dirname "$path")
            case ":$PATH:" in
                *":$folder:"*) ;;
                *) export PATH=$folder:$PATH ;;
            esac
            continue
            ;;
        *) echo "device_env: unknown kind \"$kind\" of $name" >&2; return 1 ;;
        esac
        [ "$name" = - ] && continue
        if [ "$keep" = keep ] && [ -n "${!name:-}" ]; then
            export "${name?}"
        else
            export "$name=$path"
        fi
    done < "$zelvo_device_inputs"
}
