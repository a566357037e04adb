#!/usr/bin/env bash
# Builds the cross trees and the benchmark, and runs the one benchmark program,
# bench/side_by_side, under Wine for the 32-bit and the 64-bit DLL. Every
# figure of docs/performance.md comes from its output. A local rsyslog, when it
# is installed, receives the viewer rows of quorrel-view --forward tcp://...
# and, with imrelp (rsyslog-relp), relp://...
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
collector_pid=
# Stops what the run started: the collector, and the Wine server when no other was up.
trap '[ -z "$collector_pid" ] || kill "$collector_pid" 2>/dev/null; rm -rf "$log_dir"; quorrel_wine_down_if_started' EXIT

# A local rsyslog for the viewer row "quorrel-view --forward tcp://...", with
# the shipped receiving configuration, on a free loopback port.
viewer_variants=()
start_collector() {
  local port config="$log_dir/rsyslog-forward.conf"
  for attempt in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 20000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && continue  # taken
    sed -e "s|/var/log/quorrel|$log_dir|g" -e "s|port=\"514\"|address=\"127.0.0.1\" port=\"$port\"|" \
      packaging/collect/rsyslog-forward.conf >"$config"
    # RELP beside it, as docs/collecting.md sets it up: each message written
    # before it is answered.
    local relp_port=$((port + 1))
    if [ -f /usr/lib/x86_64-linux-gnu/rsyslog/imrelp.so ] &&
       ! (exec 3<>"/dev/tcp/127.0.0.1/$relp_port") 2>/dev/null; then
      cat >>"$config" <<EOF
module(load="imrelp")
ruleset(name="quorrel_relp" queue.type="Direct") {
  action(type="mmpstrucdata")
  action(type="omfile" file="$log_dir/relp.json" template="quorrel_forwarded_json")
}
input(type="imrelp" address="127.0.0.1" port="$relp_port" ruleset="quorrel_relp")
EOF
    else
      relp_port=
    fi
    rsyslogd -n -f "$config" -i "$log_dir/rsyslogd.pid" >"$log_dir/rsyslogd.txt" 2>&1 &
    collector_pid=$!
    for wait in $(seq 100); do
      if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
        viewer_variants=(--viewer-variant "--forward tcp://127.0.0.1:$port")
        [ -z "$relp_port" ] || viewer_variants+=(--viewer-variant "--forward relp://127.0.0.1:$relp_port")
        return 0
      fi
      sleep 0.02
    done
    kill "$collector_pid" 2>/dev/null; wait "$collector_pid" 2>/dev/null || true; collector_pid=
  done
  echo "tools/bench.sh: no local rsyslog: the row of quorrel-view --forward is left out" >&2
}
if command -v rsyslogd >/dev/null || [ -x /usr/sbin/rsyslogd ]; then
  PATH="$PATH:/usr/sbin" start_collector
fi

for arch in "${architectures[@]}"; do
  echo
  echo "== tools/bench.sh $arch: $(nproc) CPUs, $(wine --version), $(uname -sr)"
  mkdir "$log_dir/$arch"
  # Wine's msvcrt writes text mode: drop the carriage returns.
  wine "build/bench-$arch/bin/side_by_side.exe" "${viewer_variants[@]}" "$@" "$(winepath -w "$log_dir/$arch")" \
    </dev/null | tr -d '\r'
  rm -rf "${log_dir:?}/$arch"
done
