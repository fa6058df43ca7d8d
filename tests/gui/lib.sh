# Shell pieces shared by the scripts that drive Fyro on a virtual display: the tray and
# end-to-end tests, the headless demo and the benchmarks. Sourced, plain POSIX sh.

# absolute PATH: PATH from the root, for a script that changes directory.
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }

# What a test script says of a step. skip exits 77, which ctest counts as skipped; fail keeps a
# picture of the screen in $SHOTS where there is one. A script may define its own fail after.
skip() { echo "SKIP: $*"; exit 77; }
ok() { echo "ok: $*"; }
shot() { import -window root "$SHOTS/$1.png" 2>/dev/null; }
fail() {
  echo "FAIL: $*"
  [ -n "${DISPLAY:-}" ] && [ -n "${SHOTS:-}" ] && import -window root "$SHOTS/fail-$(date +%s%N).png" 2>/dev/null
  exit 1
}

# wait_for CONDITION [TRIES]: evaluates CONDITION every 0.1 s until it holds, at most TRIES
# times (50). CONDITION is evaluated here, so it must not use positional parameters.
wait_for() {
  i=0
  until eval "$1"; do
    i=$((i + 1))
    [ $i -gt "${2:-50}" ] && return 1
    sleep 0.1
  done
}

# reachable_or_copy USER SCRIPT ARG...: for a test that runs programs as USER. Where USER cannot
# read SCRIPT or a file among the ARGs (a clone in a home of mode 0700, as a fresh Debian home
# is), runs SCRIPT again from a copy of the tests folder, with a copy of each such file, in a
# folder USER can read, and exits with its status; otherwise returns at once.
reachable_or_copy() {
  as=$1
  script=$2
  shift 2
  [ -z "${FYRO_REACHABLE:-}" ] && [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null || return 0
  reachable=1
  for f in "$script" "$@"; do
    [ -f "$f" ] || continue
    setpriv --reuid="$as" --regid=nogroup --clear-groups test -r "$f" || reachable=0
  done
  [ $reachable = 1 ] && return 0
  copy=$(mktemp -d /tmp/fyro-tests.XXXXXX) || return 0
  tests=$(cd "$(dirname "$script")/.." && pwd)
  cp -R "$tests" "$copy/tests"
  n=$#
  for a in "$@"; do
    if [ -f "$a" ]; then
      cp -p "$a" "$copy/"
      a=$copy/$(basename "$a")
    fi
    set -- "$@" "$a"
  done
  shift "$n"
  chmod -R a+rX "$copy"
  echo "($as cannot read $tests: running a copy in $copy)"
  # From there too: what the test starts as that user inherits the working directory.
  (cd "$copy" && FYRO_REACHABLE=1 exec "$copy/tests/${script#"$tests"/}" "$@")
  rc=$?
  [ $rc -eq 0 ] && rm -rf "$copy"
  exit $rc
}

# mapped WINDOW: the window is on screen.
mapped() { xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }

# The window the tray host embeds for Fyro, just below its panel in the window tree.
icon() { xwininfo -root -tree 2>/dev/null | grep -A6 '"panel"' | grep '"fyro"' | awk '{print $1}'; }

# tray_menu KEY: a right click on the tray icon, then KEY in the menu once it is on screen (a
# busy machine may take seconds to map it), and back once it has gone. False when no menu came.
fyro_windows() { xdotool search --onlyvisible --class fyro 2>/dev/null | wc -l; }
tray_menu() {
  I=$(icon)
  [ -n "$I" ] || return 1
  before=$(fyro_windows)
  xdotool mousemove --window "$I" 10 10 click 3
  wait_for '[ "$(fyro_windows)" -gt "$before" ]' 150 || return 1
  xdotool key "$1"
  wait_for '[ "$(fyro_windows)" -le "$before" ]' 150
  return 0
}

# Prints the command that runs another in a mount namespace of its own (as root directly,
# otherwise as root of a user namespace), or nothing where this machine allows neither.
private_mounts() {
  if [ "$(id -u)" = 0 ]; then
    set -- unshare -m --propagation private
  else
    set -- unshare -r -m --propagation private
  fi
  "$@" true 2>/dev/null && echo "$*"
}

# A serial device that Fyro lists, to bind a virtual line over.
have_ttyS0() { [ -e /sys/class/tty/ttyS0 ] && [ -c /dev/ttyS0 ]; }

# user_session USER: a directory for a desktop run as USER, in $work: run/ (its runtime
# directory, its own), home/ and fyro/ (where Fyro's settings file goes).
user_session() {
  work=$(mktemp -d)
  chmod 755 "$work"
  mkdir "$work/run" "$work/home" "$work/fyro"
  chown "$1" "$work/run" "$work/home" "$work/fyro"
  chmod 700 "$work/run"
}

# start_reader DIR FAKE-READER: starts the fake code reader, fed through the pipe DIR/codes, and
# binds its line over /dev/ttyS0 (inside a private mount namespace). Adds the reader to $pids.
# Returns 1 when the reader made no line, 2 when the line cannot be bound.
start_reader() {
  reader_dir=$1
  mkfifo "$reader_dir/codes"
  python3 "$2" "$reader_dir/codes" "$reader_dir/line" &
  pids="$pids $!"
  wait_for '[ -s "$reader_dir/line" ]' || return 1
  mount --bind "$(cat "$reader_dir/line")" /dev/ttyS0 || return 2
}
