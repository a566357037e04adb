#!/usr/bin/env bash
# Where a file-only line's instructions go in the core. This profiles the
# native core over the test platform, not the DLL that ships: it runs
# line_profile_native (the core on the test platform, no sanitizers) under
# callgrind, which counts instructions repeatably, and prints the split of
# zov_write_log's inclusive count. Two things differ from quorrel.dll under
# Wine: what msvcrt formats in the DLL, glibc's vsnprintf formats here, and
# clock and write are the test platform's in-memory stand-ins (each with its
# own bookkeeping mutex), and the lock's inlined entry and leave may count
# with the rest of the core, not Windows. tools/bench.sh times the DLL and the
# Windows steps alone under Wine.
# Not part of the test suite.
# Usage: tools/profile.sh [lines] [plain|float]
#   plain: the benchmark's line from a format of plain conversions (default)
#   float: the same line from its format with %.3f
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

lines=${1:-20000}
format=${2:-plain}
case $format in plain|float) ;; *) echo "usage: tools/profile.sh [lines] [plain|float]" >&2; exit 2;; esac
cmake --preset native >/dev/null && cmake --build --preset native --target line_profile_native
out=build/native/callgrind.line_profile.$format.out
valgrind --tool=callgrind --callgrind-out-file="$out" build/native/bin/line_profile_native \
  "$lines" "$format" 2>/dev/null
echo "callgrind output: $out (callgrind_annotate --inclusive=yes $out)"
echo "The native core over the test platform (glibc formats, stand-ins for the system), $format line:"

# Inclusive counts of the functions that stand for each part. A function is
# listed once whole and once per source file of its inlined pieces: the
# largest count is the whole function.
callgrind_annotate --inclusive=yes --auto=no --threshold=100 "$out" | awk -v lines="$lines" '
  function keep(name, count) { if (count > part[name]) part[name] = count }
  function add(name, key, count) { if (count > seen[key]) { part[name] += count - seen[key]; seen[key] = count } }
  /^ *[0-9,]+ \(/ {
    count = $1; gsub(",", "", count); count += 0
    if ($0 ~ /:zov_write_log( |$)/) { if (count > total) total = count }
    else if ($0 ~ /platform::format_(message|short_message|conversion)\(/) {
      key = $0; sub(/\(.*/, "", key); sub(/.*platform::/, "", key)
      add("message formatting (glibc vsnprintf)", key, count)
    }
    else if ($0 ~ /quorrel::format_if_plain\(/) keep("message composing (by the core)", count)
    else if ($0 ~ /quorrel::put_header\(/) add("header", "put", count)
    else if ($0 ~ /quorrel::header_length\(/) add("header", "length", count)
    else if ($0 ~ /platform::read_system_time\(/) add("clock read", "utc", count)
    else if ($0 ~ /platform::local_time_of\(/) add("clock read", "local", count)
    else if ($0 ~ /quorrel::line_stamp::line_stamp\(/) add("clock read", "stamp", count)
    else if ($0 ~ /reentrant_lock::enter\(/) add("lock enter", "enter", count)
    else if ($0 ~ /platform::current_thread_id\(/) add("lock enter", "thread id", count)
    else if ($0 ~ /reentrant_lock::leave\(/) keep("lock leave", count)
    else if ($0 ~ /platform::write_file\(/) keep("log file write", count)
  }
  END {
    if (total == 0) { print "no zov_write_log in the profile"; exit 1 }
    printf "Instructions per file-only line: %.0f (zov_write_log inclusive, %d lines)\n",
           total / lines, lines
    rest = total
    n = split("message formatting (glibc vsnprintf)|message composing (by the core)|header|clock read|lock enter|lock leave|log file write", names, "|")
    for (i = 1; i <= n; ++i) {
      printf "  %-38s %7.0f  %5.1f%%\n", names[i], part[names[i]] / lines, 100 * part[names[i]] / total
      rest -= part[names[i]]
    }
    printf "  %-38s %7.0f  %5.1f%%\n", "the rest of the core", rest / lines, 100 * rest / total
  }'
