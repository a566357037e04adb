#!/usr/bin/env bash
# Builds the cross and native trees and the side-by-side benchmark, and runs
# every benchmark, printing all figures: the Windows programs under Wine, for
# the 32-bit and the 64-bit DLL, the native one directly.
# Not part of the test suite. Usage: tools/bench.sh [win32|win64 ...]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

tools/setup.sh
architectures=("$@")
[ $# -gt 0 ] || architectures=(win32 win64)
for arch in "${architectures[@]}"; do
  cmake --preset "$arch" >/dev/null && cmake --build --preset "$arch"
  cmake --preset "bench-$arch" >/dev/null && cmake --build --preset "bench-$arch"
done
cmake --preset native >/dev/null && cmake --build --preset native

source tools/wine-env.sh
quorrel_wine_up
# Wine's services start with the first program of a new server and would keep
# that program's output pipe open: start them with no pipe attached.
wineboot </dev/null >/dev/null 2>&1 || true

bin_native=build/native/bin
log_dir=$(mktemp -d "${TMPDIR:-/tmp}/quorrel_bench.XXXXXX")
trap 'rm -rf "$log_dir"' EXIT

# Wine's msvcrt writes text mode: drop the carriage returns.
run_wine() { wine "$@" | tr -d '\r'; }

for arch in "${architectures[@]}"; do
  bin=build/$arch/bin
  echo
  echo "== quorrel benchmarks, $arch, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs, $(wine --version)"
  echo
  # Every contender in one table; then the details of the older programs.
  mkdir "$log_dir/side_by_side"
  run_wine "build/bench-$arch/bin/side_by_side.exe" "$(winepath -w "$log_dir/side_by_side")"
  rm -rf "$log_dir/side_by_side"
  echo
  run_wine "$bin/rejected_message_bench.exe"
  echo
  run_wine "$bin/registry_bench.exe"
  echo
  run_wine "$bin/log_file_bench.exe" "$(winepath -w "$log_dir")"
  echo
  run_wine "$bin/threads_bench.exe" "$(winepath -w "$log_dir")"
  echo
  run_wine "$bin/line_steps_bench.exe" "$(winepath -w "$log_dir")"
done
echo
echo "== native core"
"$bin_native/registry_bench_native"
