#!/usr/bin/env bash
# Benchmark of quorrel-view (not part of the tests): a host writes LINES
# quorrel lines (default 100000) as fast as it can, once as the viewer's
# debuggee (every line must arrive) and once without a debugger while the
# viewer listens system-wide (how many arrive); then the viewer's own work per
# string natively. Usage: tools/view_bench.sh [LINES]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
lines=${1:-100000}

cmake --preset win32 >/dev/null && cmake --build --preset win32
cmake --preset native >/dev/null && cmake --build --preset native --target view_pipeline_bench

source tools/wine-env.sh
quorrel_wine_up

run=$(mktemp -d "${TMPDIR:-/tmp}/quorrel_view_bench.XXXXXX")
trap 'rm -rf "$run"' EXIT
cp build/win32/bin/{quorrel.dll,quorrel-view.exe,view_flood_host.exe} "$run"
cd "$run"

# The flood lines that arrived, and whether they came in order without gaps.
count_lines() {
  tr -d '\r' <"$1" | awk '/flood line/ { n++; split($0, w, "flood line "); split(w[2], v, " ");
    if (v[1] != n) gaps = 1 } END { printf "%d of '"$lines"' lines arrived%s\n", n,
    gaps ? ", NOT in order" : ", in order" }'
}

echo
echo "== quorrel-view, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs, $(wine --version)"
echo
echo "-- without any viewer"
wine view_flood_host.exe "$lines" </dev/null | tr -d '\r'
echo
echo "-- debuggee mode"
wine quorrel-view.exe --stats --output debuggee.txt -- view_flood_host.exe "$lines" </dev/null |
  tr -d '\r'
count_lines debuggee.txt

echo
echo "-- listen mode"
wine quorrel-view.exe --listen --stats --count "$lines" --for 1800 --output listen.txt \
  </dev/null >/dev/null 2>listen-stderr.txt &
monitor=$!
for _ in $(seq 600); do grep -q listening listen-stderr.txt 2>/dev/null && break; sleep 0.1; done
wine view_flood_host.exe "$lines" </dev/null | tr -d '\r'
# A monitor that lost lines never reaches its count: give it a moment, then stop it.
for _ in $(seq 100); do kill -0 "$monitor" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$monitor" 2>/dev/null; then
  kill "$monitor"
  echo "(the monitor was stopped: lines were lost)"
fi
wait "$monitor" 2>/dev/null || true
grep -v listening listen-stderr.txt | tr -d '\r' || true
count_lines listen.txt

echo
cd - >/dev/null
build/native/bin/view_pipeline_bench
