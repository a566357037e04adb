#!/usr/bin/env bash
# Builds quorrel.dll and runs a demo host under Wine, as a debuggee of
# quorrel-view, then shows what the library wrote: the host's standard
# output, the lines seen on the debugger channel, and the log file. It builds
# only the three programs it runs, and ends the Wine server it started.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source tools/steps.sh

tools/setup.sh
step "building quorrel.dll, demo_host.exe and quorrel-view.exe" \
  configure_and_build win32 --target quorrel demo_host quorrel-view

source tools/wine-env.sh
trap quorrel_wine_down_if_started EXIT
step "starting Wine" quorrel_wine_up

demo=build/demo
rm -rf "$demo" && mkdir -p "$demo"
cp build/win32/bin/{quorrel.dll,demo_host.exe,quorrel-view.exe} "$demo"
colour=never
[ -t 1 ] && colour=always
(cd "$demo" && wine quorrel-view.exe --color=$colour --output debugger.txt -- demo_host.exe \
   >stdout.txt 2>stderr.txt </dev/null)

echo
echo "== standard output of demo_host.exe (the library's lines end in CR CR LF there)"
cat "$demo/stdout.txt"
echo
echo "== debugger channel, through quorrel-view"
cat "$demo/debugger.txt"
echo
for file in "$demo"/log/*.log; do
  echo "== log file ${file#"$demo"/}"
  cat "$file"
done
