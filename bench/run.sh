#!/bin/sh
# Runs the benchmarks and writes their tables to bench/results/.   run.sh BUILD-DIR
set -eu
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$here/results"
echo "Serial worker (pseudo-terminal), $(date -u +%Y-%m-%d):" | tee "$here/results/serial.md"
echo | tee -a "$here/results/serial.md"
"$build/bench/bench_serial" "${FYRO_BENCH_SECONDS:-10}" | tee -a "$here/results/serial.md"
