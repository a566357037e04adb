#!/usr/bin/env bash
# Installs what building and testing quorrel needs on Debian 12, once: the
# mingw-w64 cross compiler, Wine with its 32-bit loader, CMake, Ninja, g++,
# GoogleTest, and clang with libFuzzer. Does nothing when everything is there already.
set -euo pipefail

packages=(g++-mingw-w64-i686-win32 binutils-mingw-w64-i686 wine wine32:i386 wine64
          cmake ninja-build g++ libgtest-dev clang libclang-rt-14-dev)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "setup: installing ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${as_root[@]}" dpkg --add-architecture i386
fi
"${as_root[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
