#!/usr/bin/env bash
# Runs every test: the native unit tests of the core (under AddressSanitizer,
# UndefinedBehaviorSanitizer and ThreadSanitizer) and the tests of the real
# quorrel.dll under Wine, the 32-bit and the 64-bit one alike, each built by gcc
# and by clang, with one summary at the end; then the fuzz targets.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

tools/setup.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32
cmake --preset win64 >/dev/null
cmake --build --preset win64
# The same sources built by clang and lld (with quorrel.pdb), for the same tests.
cmake --preset win32-clang >/dev/null
cmake --build --preset win32-clang
cmake --preset win64-clang >/dev/null
cmake --build --preset win64-clang
cmake --preset native >/dev/null
cmake --build --preset native
ctest --preset native
# The fuzz targets, built with clang, each fuzzed for a bounded time.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz
