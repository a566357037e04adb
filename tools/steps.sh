# Sourced by tools/test.sh and tools/demo.sh: runs their steps quietly, one
# line each ("test: building win32 ... done"). What a step prints goes to
# build/<tool>.log; on the terminal only what says more than progress (errors,
# warnings, notices), and all of that when the step fails.

steps_tool=$(basename "$0" .sh)
steps_log=build/$steps_tool.log
mkdir -p build
: >"$steps_log"

# The lines of a tool's output that are more than progress: not Ninja's
# "[12/96] Building ..." nor CMake's "-- ..." lines and its list of a preset's
# variables.
beyond_progress() {
  awk '/^Preset (CMake|environment) variables:$/ { in_preset = 1; next }
       in_preset && (/^$/ || /^  [A-Za-z_][A-Za-z0-9_]*(:[A-Z]+)?=/) { next }
       { in_preset = 0 }
       /^\[[0-9]+\/[0-9]+\] / || /^-- / || /^ninja: no work to do/ { next }
       { print }'
}

# step WHAT COMMAND [ARGUMENT...]: runs the command, says "done" or "failed".
step() {
  local what=$1
  shift
  local output
  output=$(mktemp)
  printf '%s: %s ... ' "$steps_tool" "$what"
  local status=0
  "$@" >"$output" 2>&1 || status=$?
  [ "$status" -eq 0 ] && echo done || echo failed
  beyond_progress <"$output"
  cat "$output" >>"$steps_log"
  rm -f "$output"
  [ "$status" -eq 0 ] || echo "$steps_tool: all of its output is in $steps_log"
  return "$status"
}

# configure_and_build PRESET [BUILD ARGUMENT...]: one tree of CMakePresets.json.
configure_and_build() {
  cmake --preset "$1" && cmake --build --preset "$1" "${@:2}"
}

# build_preset PRESET: configures and builds that tree as one step.
build_preset() { step "building $1" configure_and_build "$1"; }

# test_preset PRESET: runs that tree's tests (ctest --preset PRESET), then its
# summary (tools/ctest_summary.awk): a row per test program, each skipped test
# with its reason, each failed test with its whole output.
test_preset() {
  local preset=$1
  local output
  output=$(mktemp)
  printf '%s: running the %s tests ... ' "$steps_tool" "$preset"
  local status=0
  ctest --preset "$preset" >"$output" 2>&1 || status=$?
  cat "$output" >>"$steps_log"
  if ! awk -f tools/ctest_summary.awk "$output" "build/$preset/Testing/Temporary/LastTest.log"; then
    echo "no test ran"
    beyond_progress <"$output"
  fi
  rm -f "$output"
  if [ "$status" -ne 0 ]; then
    echo "$steps_tool: ctest's output is in $steps_log,"
    echo "  the tests' own in build/$preset/Testing/Temporary/LastTest.log"
  fi
  return "$status"
}
