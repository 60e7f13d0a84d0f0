#!/usr/bin/env bash
# Sets up, builds and runs every test. Extra arguments go to ctest (-R name, -L label).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZELVO_BUILD_DIR:-$here/build}
ZELVO_BUILD_DIR=$build "$here/tools/setup.sh"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" "$@"
