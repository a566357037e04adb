#!/usr/bin/env bash
# Runs every test: the native unit tests of the core (under AddressSanitizer,
# UndefinedBehaviorSanitizer and ThreadSanitizer) and the tests of the real
# quorrel.dll under Wine, the 32-bit and the 64-bit one alike, each built by gcc
# and by clang, with one summary at the end; then the fuzz targets. One line per
# step (tools/steps.sh); all that the steps printed is in build/test.log.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source tools/steps.sh

tools/setup.sh
build_preset win32
build_preset win64
# The same sources built by clang and lld (with quorrel.pdb), for the same tests.
build_preset win32-clang
build_preset win64-clang
# The native tree runs the Wine tests against all four cross trees.
build_preset native
test_preset native
# The fuzz targets, built with clang, each fuzzed for a bounded time.
build_preset fuzz
test_preset fuzz
echo "test: all passed"
