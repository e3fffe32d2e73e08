#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Removes what `cmake --install` put in place, as the build tree's
# install_manifest.txt lists it (DESTDIR included), then the empty
# share/doc/snapstamp directory. Run it the way the install ran:
#   sudo scripts/uninstall.sh [BUILD_DIR]     (default: build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
cmake -DMANIFEST="$(realpath -m "$build")/install_manifest.txt" -P "$root/cmake/Uninstall.cmake"
