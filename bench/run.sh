#!/bin/sh
# Runs the benchmarks and writes their tables, and a plot, to bench/results/.   run.sh BUILD-DIR
set -eu
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tests/gui/lib.sh"
mkdir -p "$here/results"

echo "Serial worker (pseudo-terminal), $(date -u +%Y-%m-%d):" | tee "$here/results/serial.md"
echo | tee -a "$here/results/serial.md"
"$build/bench/bench_serial" "${FYRO_BENCH_SECONDS:-10}" | tee -a "$here/results/serial.md"
echo

# The whole program needs a display and /dev/ttyS0 to bind its line over, in a mount namespace
# of its own so the machine's device is left alone.
ns=$(private_mounts)
if ! have_ttyS0 || [ -z "$ns" ]; then
  echo "Skipping the whole-program benchmarks: no /dev/ttyS0, or no mount namespace here."
  exit 0
fi
$ns "$here/../tests/gui/with-x.sh" python3 "$here/bench.py" "$build" "$here/results"
echo
# A session bus, as a desktop has: the accessibility bus that tells of insertions comes with it.
$ns "$here/../tests/gui/with-x.sh" dbus-run-session -- python3 "$here/delivery.py" "$build" "$here/results"
# What a code's format adds, against the median from the last byte to a pasted text in Qt.
reference=$(awk -F'|' '/^\| Qt \| paste \| 40 /{gsub(/ /, "", $5); print $5}' "$here/results/delivery.md" 2>/dev/null)
{ echo "Formats, $(date -u +%Y-%m-%d):"; echo; "$build/bench/bench_format" "${reference:-7.0}"; } | tee "$here/results/format.md"
echo "Plot: $here/results/bench.png"
