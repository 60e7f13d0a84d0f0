#!/usr/bin/env bash
# Cross-builds the program for the boards: arm64 (the 64-bit board, aarch64-linux-gnu)
# and arm32 (the 32-bit board, arm-linux-gnueabihf).
#
# - Installs Debian's cross compilers and qemu-user on this machine (only those missing;
#   an install that would remove a package of this machine is refused).
# - Makes one sysroot per board from Debian's packages of that architecture: a private
#   apt state in the build folder resolves and downloads them, and they are unpacked
#   there. Nothing of a foreign architecture is installed on this machine, and its apt
#   and dpkg state stay as they were.
# - Configures with cmake/toolchain-<variant>.cmake and builds. The tests are built too
#   and run under qemu-user through ctest (see docs/boards.md).
#
# Usage: tools/cross.sh [arm64] [arm32] [--no-build | --unit] [-- extra cmake arguments]
# (default: both variants, everything; --no-build stops after the sysroots; --unit builds
# the program and the unit tests only, what CI runs).
# Folder: $ZELVO_CROSS_DIR (default ./build-cross) holds sysroot-<variant>/,
# apt-<variant>/ (package lists and downloads) and the build folder <variant>/.
# Run again at any time: it fetches, unpacks and builds only what changed.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cross=${ZELVO_CROSS_DIR:-$here/build-cross}

variants=()
build=1
unit_only=0
while [ $# -gt 0 ]; do
    case $1 in
        arm64 | arm32) variants+=("$1") ;;
        --no-build) build=0 ;;
        --unit) unit_only=1 ;;
        --) shift; break ;;
        *) echo "cross: unknown argument '$1' (arm64, arm32, then -- and cmake arguments)" >&2; exit 2 ;;
    esac
    shift
done
[ ${#variants[@]} -gt 0 ] || variants=(arm64 arm32)

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

# The host's Qt with its code generators, and everything else the native build needs.
"$here/tools/setup.sh" --no-build

# Host packages: the cross compilers and the emulator.
host_packages=(g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user-static file)
missing=()
for p in "${host_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "cross: installing ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    plan=$("${sudo[@]}" apt-get install -s --no-install-recommends "${missing[@]}")
    if grep -q '^Remv' <<<"$plan"; then
        echo "cross: installing ${missing[*]} would remove packages of this machine; not done:" >&2
        grep '^Remv' <<<"$plan" >&2
        exit 1
    fi
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}"
fi

# What the program and its tests need of the target: libc, the Qt modules the build
# links, the platform plugins and the QML modules the views import.
target_packages=(
    libc6-dev
    qt6-base-dev qt6-declarative-dev qt6-serialport-dev qt6-scxml-dev libqt6opengl6-dev
    libqt6svg6 qt6-qpa-plugins
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
    qml6-module-qtquick-shapes qml6-module-qtquick-window qml6-module-qtquick-templates
    qml6-module-qtqml-workerscript qml6-module-qt-labs-folderlistmodel
    qml6-module-qt-labs-qmlmodels qml6-module-qttest qml6-module-qt5compat-graphicaleffects
)

debian_arch() { case $1 in arm64) echo arm64 ;; arm32) echo armhf ;; esac; }

# make_sysroot <variant>: resolves and downloads the target packages with an apt of its
# own (lists, cache and an empty package status under apt-<variant>/), then unpacks
# every downloaded package into sysroot-<variant>/ once.
make_sysroot() {
    local variant=$1 arch apt sysroot
    arch=$(debian_arch "$variant")
    apt=$cross/apt-$variant
    sysroot=$cross/sysroot-$variant
    mkdir -p "$apt/etc/apt.conf.d" "$apt/etc/preferences.d" "$apt/etc/sources.list.d" \
        "$apt/lists/partial" "$apt/cache/archives/partial"
    [ -e "$apt/status" ] || : >"$apt/status"
    cat >"$apt/etc/sources.list" <<EOF
deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm-updates main
deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main
EOF
    cat >"$apt/apt.conf" <<EOF
Dir::Etc "$apt/etc";
Dir::Etc::sourcelist "sources.list";
Dir::Etc::sourceparts "sources.list.d";
Dir::Etc::parts "apt.conf.d";
Dir::Etc::preferences "preferences";
Dir::Etc::preferencesparts "preferences.d";
Dir::State "$apt";
Dir::State::lists "$apt/lists";
Dir::State::status "$apt/status";
Dir::Cache "$apt/cache";
APT::Architecture "$arch";
APT::Architectures { "$arch"; };
APT::Install-Recommends "false";
APT::Sandbox::User "root";
Acquire::Languages "none";
Acquire::Check-Valid-Until "false";
EOF
    # Proxy settings of this machine's apt, if any, hold for this one too.
    grep -rhi 'Acquire::.*proxy' /etc/apt/apt.conf /etc/apt/apt.conf.d 2>/dev/null \
        >"$apt/etc/apt.conf.d/50proxy" || true

    local -a aptc=(env APT_CONFIG="$apt/apt.conf" apt-get -q -o Dpkg::Use-Pty=0)
    # Lists older than a day are fetched again; a fresh clone fetches them once.
    if [ -z "$(find "$apt/lists" -maxdepth 1 -name '*Packages*' -mtime -1 2>/dev/null | head -1)" ]; then
        echo "cross: fetching the $arch package lists"
        "${aptc[@]}" update -qq
    fi
    "${aptc[@]}" install --download-only -y -qq "${target_packages[@]}" >/dev/null

    # The downloaded set names the sysroot: unpack again only when it changed.
    local wanted
    wanted=$(cd "$apt/cache/archives" && printf '%s\n' *.deb | sort)
    if [ -f "$sysroot/.packages" ] && [ "$(cat "$sysroot/.packages")" = "$wanted" ]; then
        return
    fi
    echo "cross: unpacking $(wc -l <<<"$wanted") $arch packages into $sysroot"
    rm -rf "$sysroot"
    # Debian 12 is merged-/usr: packages still ship /lib and /bin, which are links.
    mkdir -p "$sysroot/usr/lib" "$sysroot/usr/bin" "$sysroot/usr/sbin"
    ln -s usr/lib "$sysroot/lib"
    ln -s usr/bin "$sysroot/bin"
    ln -s usr/sbin "$sysroot/sbin"
    # Package by package: later ones may overwrite shared files, as dpkg would refuse,
    # but the set comes from one consistent resolution.
    (cd "$apt/cache/archives" && for deb in $wanted; do
        dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$sysroot" --keep-directory-symlink
    done)
    # Absolute links (libm.so -> /lib/...) would lead the linker and the emulator out of
    # the sysroot into this machine's folders: make them relative.
    find "$sysroot" -type l -lname '/*' -print0 | while IFS= read -r -d '' link; do
        ln -sfnr "$sysroot$(readlink "$link")" "$link"
    done
    echo "$wanted" >"$sysroot/.packages"
}

build_variant() {
    local variant=$1
    shift
    local build=$cross/$variant
    local launcher=()
    command -v ccache >/dev/null 2>&1 \
        && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchain-$variant.cmake" \
        -DZELVO_SYSROOT="$cross/sysroot-$variant" -DZELVO_VARIANT="$variant" \
        "${launcher[@]}" "$@"
    if [ "$unit_only" = 1 ]; then
        local targets
        targets=$(cd "$build" && ctest -N -L unit | sed -n 's/^ *Test *#[0-9]*: //p')
        # shellcheck disable=SC2086 # one target a word
        cmake --build "$build" --target appZelvo $targets
    else
        cmake --build "$build"
    fi
    file "$build/appZelvo"
}

for variant in "${variants[@]}"; do
    make_sysroot "$variant"
done
[ "$build" = 1 ] || exit 0
for variant in "${variants[@]}"; do
    build_variant "$variant" "$@"
done
