#!/usr/bin/env bash
# Installs what building and testing quorrel needs on Debian 12, once: the
# mingw-w64 cross compilers for 32- and 64-bit Windows, Wine with its 32- and
# 64-bit loaders, CMake, Ninja, g++, GoogleTest, and for the package tests
# clang-cl, lld-link, llvm-dlltool and pkg-config, clang and lld for the builds
# that write a PDB, zip for a reproducible release archive, and clang with libFuzzer.
# Does nothing when everything is there already.
# One line per step; the package manager's output goes to build/setup.log and
# is shown only when a step fails.
set -euo pipefail

packages=(g++-mingw-w64-i686-win32 binutils-mingw-w64-i686
          g++-mingw-w64-x86-64-win32 binutils-mingw-w64-x86-64 wine wine32:i386 wine64
          cmake ninja-build g++ clang libclang-rt-14-dev clang-tools lld llvm pkg-config zip
          libgtest-dev)
# The side-by-side benchmark: the posix-thread compiler and spdlog with fmt,
# header-only; valgrind for instruction profiles of the native core.
packages+=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix libspdlog-dev libfmt-dev valgrind)
# A real syslog collector for the forwarding and collection tests, with its
# RELP input (imrelp).
packages+=(rsyslog rsyslog-relp)
# script (a pseudo-terminal as a console) and prlimit (a capped address space)
# for the Wine tests; part of every Debian system, named here all the same.
packages+=(bsdutils util-linux)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

build_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build"
mkdir -p "$build_dir"
log="$build_dir/setup.log"
step_log="$build_dir/setup-step.log"
: >"$log"

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

# Runs one step quietly: "setup: <what> ... done", or "failed" and the step's output.
step() {
  local what=$1
  shift
  printf 'setup: %s ... ' "$what"
  if "$@" >"$step_log" 2>&1; then
    cat "$step_log" >>"$log"
    echo done
  else
    local status=$?
    cat "$step_log" >>"$log"
    echo failed
    echo "setup: its output (all steps are in $log):" >&2
    tail -n 60 "$step_log" >&2
    exit "$status"
  fi
}

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  step "adding the i386 architecture for Wine's 32-bit loader" "${as_root[@]}" dpkg --add-architecture i386
fi
step "updating the package lists" "${as_root[@]}" apt-get update -q
step "installing ${missing[*]}" \
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "${missing[@]}"
rm -f "$step_log"
