#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package from the release preset, checks its contents in a
# scratch root (the program runs and says the project's version; manual page,
# README, copyright, changelog and shell completions are in place) and runs lintian on it: any
# error or warning fails the script.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh" package
cmake --preset release >/dev/null
cmake --build --preset release --target snapstamp
# The version as CMake knows it, from project() in CMakeLists.txt.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/CMakeCache.txt)
[ -n "$version" ] || { echo "package: no project version in build/release/CMakeCache.txt" >&2; exit 1; }
rm -f build/release/snapstamp_*.deb
# cpack writes its own install_manifest.txt; keep the one of a real
# `cmake --install`, which scripts/uninstall.sh reads.
manifest=build/release/install_manifest.txt
[ ! -f "$manifest" ] || cp -p "$manifest" "$manifest.kept"
(cd build/release && cpack -G DEB >/dev/null 2>&1) || (cd build/release && cpack -G DEB)
rm -f "$manifest"
[ ! -f "$manifest.kept" ] || mv "$manifest.kept" "$manifest"
deb="build/release/snapstamp_${version}_$(dpkg --print-architecture).deb"
echo "package: $deb"
dpkg-deb --field "$deb"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch"
doc="$scratch/usr/share/doc/snapstamp"
for file in usr/bin/snapstamp usr/share/man/man1/snapstamp.1.gz \
  usr/share/doc/snapstamp/README.md usr/share/doc/snapstamp/copyright usr/share/doc/snapstamp/changelog.gz \
  usr/share/bash-completion/completions/snapstamp usr/share/zsh/vendor-completions/_snapstamp; do
  [ -f "$scratch/$file" ] || { echo "package: /$file is missing" >&2; exit 1; }
done
said=$("$scratch/usr/bin/snapstamp" --version)
echo "installed program says: $said"
[ "$said" = "snapstamp $version" ]
zgrep -q "snapstamp $version" "$scratch/usr/share/man/man1/snapstamp.1.gz"
zgrep -q "^snapstamp ($version)" "$doc/changelog.gz"
echo "package contents are complete"

# Informational notes are shown too; errors and warnings fail the script.
# (lintian run as root says so each time; that line is no finding.)
echo "lintian $(lintian --version | sed 's/^Lintian v//'):"
status=0
findings=$(lintian --fail-on error,warning --display-info "$deb" 2>&1) || status=$?
grep -v 'running with root privileges is not recommended' <<<"$findings" || true
if [ "$status" -ne 0 ]; then
  echo "package: lintian reports errors or warnings (exit status $status)" >&2
  exit 1
fi
echo "lintian: no errors, no warnings"
