# Sourced: the environment in which quorrel's Windows programs run under Wine.
# One prefix inside the build tree, build/wineprefix, for the tests, the demo
# and the benchmarks; no display, a pinned locale, no crash dialog.
: "${QUORREL_BUILD_DIR:=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build}"
: "${WINEPREFIX:=$QUORREL_BUILD_DIR/wineprefix}"
export WINEPREFIX
# A 64-bit prefix: it runs the 32-bit and the 64-bit programs side by side.
export WINEARCH=win64
export WINEDEBUG=-all
export LANG=C.UTF-8 LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
unset DISPLAY WAYLAND_DISPLAY

# Creates the prefix once and keeps a wine server running for it, so that each
# program starts in tens of milliseconds rather than most of a second.
# Wine's background processes must not hold the caller's output open.
# QUORREL_WINE_STARTED is 1 when this call started the server, 0 when one ran.
quorrel_wine_up() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i </dev/null >/dev/null 2>&1
    wineserver -w </dev/null >/dev/null 2>&1
  fi
  QUORREL_WINE_STARTED=0
  # Fails when a server runs for the prefix already.
  wineserver -p </dev/null >/dev/null 2>&1 && QUORREL_WINE_STARTED=1
  [ -f "$WINEPREFIX/system.reg" ] || { echo "wine prefix $WINEPREFIX was not created" >&2; return 1; }
  grep -q '^#arch=win64' "$WINEPREFIX/system.reg" ||
    { echo "wine prefix $WINEPREFIX runs no 64-bit programs: remove it to remake it" >&2; return 1; }
}

# Ends the prefix's server and every Wine process in it (services too).
quorrel_wine_down() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}

# Ends the server only when quorrel_wine_up started it: a server that ran
# before belongs to someone else (a test run in the same prefix).
quorrel_wine_down_if_started() {
  if [ "${QUORREL_WINE_STARTED:-0}" -eq 1 ]; then quorrel_wine_down; fi
}
