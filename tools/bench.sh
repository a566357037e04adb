#!/usr/bin/env bash
# Builds the cross trees and the benchmark, and runs the one benchmark program,
# bench/side_by_side, under Wine for the 32-bit and the 64-bit DLL. Every
# figure of docs/performance.md comes from its output.
# Not part of the test suite.
# Usage: tools/bench.sh [win32|win64 ...] [-- side_by_side arguments, e.g. --only file,threads]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

architectures=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do architectures+=("$1"); shift; done
[ $# -gt 0 ] && shift
[ ${#architectures[@]} -gt 0 ] || architectures=(win32 win64)

tools/setup.sh
for arch in "${architectures[@]}"; do
  cmake --preset "$arch" >/dev/null && cmake --build --preset "$arch"
  cmake --preset "bench-$arch" >/dev/null && cmake --build --preset "bench-$arch"
done

source tools/wine-env.sh
quorrel_wine_up
# Wine's services start with the first program of a new server and would keep
# that program's output pipe open: start them with no pipe attached.
wineboot </dev/null >/dev/null 2>&1 || true

log_dir=$(mktemp -d "${TMPDIR:-/tmp}/quorrel_bench.XXXXXX")
trap 'rm -rf "$log_dir"' EXIT

for arch in "${architectures[@]}"; do
  echo
  echo "== tools/bench.sh $arch: $(nproc) CPUs, $(wine --version), $(uname -sr)"
  mkdir "$log_dir/$arch"
  # Wine's msvcrt writes text mode: drop the carriage returns.
  wine "build/bench-$arch/bin/side_by_side.exe" "$@" "$(winepath -w "$log_dir/$arch")" \
    </dev/null | tr -d '\r'
  rm -rf "${log_dir:?}/$arch"
done
