#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages a task needs, and only those that are missing:
#   scripts/install-deps.sh GROUP...        install (as root, or through sudo)
#   scripts/install-deps.sh --list GROUP... print the packages, install nothing
# This is the one place that names the project's packages; the README, the
# scripts and CI all come here. Running it again changes nothing, and the
# package index is refreshed only when something has to be installed.
set -euo pipefail

# Each group names its own packages and the groups it builds on.
declare -A packages=(
  [build]="cmake ninja-build g++"
  # The file systems photos live on (exFAT, FAT and NTFS through FUSE), which
  # the tests mount when they run as root, and the tools for access lists
  # and extended attributes, to look at what a copy kept.
  [test]="googletest exfat-fuse exfatprogs fusefat dosfstools ntfs-3g acl attr"
  # libclang-rt-dev follows the default clang, so the sanitizer and libFuzzer
  # run-times match the compiler, whatever its version.
  [asan]="clang libclang-rt-dev"
  [fuzz]="clang libclang-rt-dev"
  [lint]="clang-format clang-tidy"
  [windows]="g++-mingw-w64-x86-64-posix wine wine64"
  [windows32]="g++-mingw-w64-i686-posix wine32:i386"
  [package]="dpkg-dev file lintian"
  # CI alone also runs the Python helpers.
  [ci]="python3"
)
declare -A includes=(
  [test]="build"
  [asan]="test"
  [fuzz]="build"
  [windows]="test"
  [windows32]="windows"
  [package]="build"
  [lint]="test"
  [ci]="test asan fuzz windows windows32 package lint"
)

usage() {
  echo "usage: $0 [--list] GROUP..." >&2
  echo "groups: build test asan fuzz windows windows32 package lint ci" >&2
  exit 2
}

# Appends the packages of group $1 and of the groups it includes to `wanted`.
declare -a wanted=()
collect() {
  [ -n "${packages[$1]+set}" ] || { echo "$0: unknown group '$1'" >&2; usage; }
  local group
  for group in ${includes[$1]:-}; do collect "$group"; done
  local pkg
  for pkg in ${packages[$1]}; do
    [[ " ${wanted[*]} " == *" $pkg "* ]] || wanted+=("$pkg")
  done
}

installed() {
  [ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null)" = "ii " ]
}

list_only=false
if [ "${1:-}" = --list ]; then
  list_only=true
  shift
fi
[ $# -gt 0 ] || usage
for group in "$@"; do collect "$group"; done
if $list_only; then
  echo "${wanted[*]}"
  exit 0
fi

missing=()
for pkg in "${wanted[@]}"; do installed "$pkg" || missing+=("$pkg"); done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything for '$*' is installed"
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || {
    echo "$0: needs root to install: ${missing[*]}; run it as root or install sudo" >&2
    exit 1
  }
  as_root=(sudo)
fi

# Packages for i386 (":i386") need that architecture enabled first.
if [[ " ${missing[*]}" == *":i386"* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${as_root[@]}" dpkg --add-architecture i386
fi
echo "install-deps: installing ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "${missing[@]}"
