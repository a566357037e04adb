#!/usr/bin/env bash
# Builds the cross and native trees and runs every benchmark, printing all
# figures: the Windows programs under Wine, the native one directly.
# Not part of the test suite. Usage: tools/bench.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

cmake --preset win32 >/dev/null && cmake --build --preset win32
cmake --preset native >/dev/null && cmake --build --preset native

source tools/wine-env.sh
quorrel_wine_up

bin_win32=build/win32/bin
bin_native=build/native/bin
log_dir=$(mktemp -d "${TMPDIR:-/tmp}/quorrel_bench.XXXXXX")
trap 'rm -rf "$log_dir"' EXIT

# Wine's msvcrt writes text mode: drop the carriage returns.
run_wine() { wine "$@" | tr -d '\r'; }

echo
echo "== quorrel benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs, $(wine --version)"
echo
run_wine "$bin_win32/rejected_message_bench.exe"
echo
run_wine "$bin_win32/registry_bench.exe"
echo
"$bin_native/registry_bench_native"
echo
run_wine "$bin_win32/log_file_bench.exe" "$(winepath -w "$log_dir")"
echo
run_wine "$bin_win32/threads_bench.exe" "$(winepath -w "$log_dir")"
echo
run_wine "$bin_win32/line_steps_bench.exe" "$(winepath -w "$log_dir")"
