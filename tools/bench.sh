#!/usr/bin/env bash
# Builds the cross and native trees and the side-by-side benchmark, and runs
# every benchmark, printing all figures: the Windows programs under Wine, the
# native one directly.
# Not part of the test suite. Usage: tools/bench.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

tools/setup.sh
cmake --preset win32 >/dev/null && cmake --build --preset win32
cmake --preset native >/dev/null && cmake --build --preset native
cmake --preset bench-win32 >/dev/null && cmake --build --preset bench-win32

source tools/wine-env.sh
quorrel_wine_up
# Wine's services start with the first program of a new server and would keep
# that program's output pipe open: start them with no pipe attached.
wineboot </dev/null >/dev/null 2>&1 || true

bin_win32=build/win32/bin
bin_native=build/native/bin
log_dir=$(mktemp -d "${TMPDIR:-/tmp}/quorrel_bench.XXXXXX")
trap 'rm -rf "$log_dir"' EXIT

# Wine's msvcrt writes text mode: drop the carriage returns.
run_wine() { wine "$@" | tr -d '\r'; }

echo
echo "== quorrel benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs, $(wine --version)"
echo
# Every contender in one table; then the details of the older programs.
mkdir "$log_dir/side_by_side"
run_wine build/bench-win32/bin/side_by_side.exe "$(winepath -w "$log_dir/side_by_side")"
rm -rf "$log_dir/side_by_side"
echo
run_wine "$bin_win32/rejected_message_bench.exe"
echo
run_wine "$bin_win32/registry_bench.exe"
echo
"$bin_native/registry_bench_native"
echo
run_wine "$bin_win32/log_file_bench.exe" "$(winepath -w "$log_dir")"
