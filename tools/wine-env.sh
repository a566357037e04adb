# Sourced: the environment in which quorrel's Windows programs run under Wine.
# A prefix inside the build tree, no display, a pinned locale, no crash dialog.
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
quorrel_wine_up() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i </dev/null >/dev/null 2>&1
    wineserver -w </dev/null >/dev/null 2>&1
  fi
  wineserver -p </dev/null >/dev/null 2>&1 || true  # fails when one runs already
  [ -f "$WINEPREFIX/system.reg" ] || { echo "wine prefix $WINEPREFIX was not created" >&2; return 1; }
  grep -q '^#arch=win64' "$WINEPREFIX/system.reg" ||
    { echo "wine prefix $WINEPREFIX runs no 64-bit programs: remove it to remake it" >&2; return 1; }
}

quorrel_wine_down() { wineserver -k 2>/dev/null || true; }
