#!/usr/bin/env bash
# Runs every benchmark and the soak once, one after the other, for the figures
# in bench/BENCHMARKS.md. Usage: bash bench/run_all.sh [build-dir] (default build-rel).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-rel}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target currentsense-logger soak headless_footprint remote_footprint collect_step_bench supervisor_tick_bench acquisition_bench startup_bench record_bench trends_bench window_cycle_bench

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
export QT_QPA_PLATFORM=offscreen
for b in collect_step_bench supervisor_tick_bench acquisition_bench startup_bench record_bench trends_bench window_cycle_bench; do
  echo "== $b"
  "./$build/bench/$b" 2>&1 | grep -v XDG_RUNTIME_DIR
done
echo "== soak"
"./$build/bench/soak"
echo "== headless_footprint"
"./$build/bench/headless_footprint"
echo "== remote_footprint"
"./$build/bench/remote_footprint"
echo "== live_page_footprint"
/usr/bin/python3 bench/live_page_footprint.py "./$build/src/currentsense-logger"
