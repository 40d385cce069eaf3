#!/usr/bin/env bash
# The logger beside a peer of the field in the same run: currentsense-logger
# recording all six circuits of the simulated board to a CSV file, and
# sigrok-cli recording its demo device's 12 analog channels at 1 Hz to a CSV
# file, both started together and measured from /proc while they run:
#   CPU      utime + stime of /proc/PID/stat (all threads, dead ones included)
#   rows     data lines in each CSV file (both write each row as it is made)
#   RSS/PSS  /proc/PID/smaps_rollup
#   ctxsw    voluntary + nonvoluntary context switches of /proc/PID/task/*/status
#            (every thread still running), per minute
# all read at one moment at the end, before the programs are stopped. sigrok-cli
# is installed from Debian when it is missing.
#
#   bash bench/peers.sh [SECONDS] [BUILD-DIR]     (default 60 and build)
#
# PEERS_BASELINE=/path/to/an/older/currentsense runs that program's
# `--headless` in the same round as well, as a third column (say, a build of
# an earlier commit). The last line is the ratios of the logger to sigrok-cli:
#   logger/sigrok-cli: cpu-per-row <r> rss <r> pss <r>
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
build="${2:-build}"
baseline="${PEERS_BASELINE:-}"
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "peers.sh: SECONDS must be a whole number above 0" >&2; exit 2; }

source scripts/setup.sh
install_missing_packages "${bench_packages[@]}" >&2

logger="$build/src/currentsense-logger"
if [ ! -x "$logger" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target currentsense-logger -j2 >&2
fi
[ -z "$baseline" ] || [ -x "$baseline" ] || { echo "peers.sh: PEERS_BASELINE $baseline is not a program" >&2; exit 2; }

work="$(mktemp -d)"
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# name, command (the CSV file it writes is $work/<name>.csv, its stderr
# $work/<name>.err), and how a data line of that CSV is told from the rest.
names=(logger sigrok-cli)
"$logger" --simulate --circuits 1,2,3,4,5,6 --gain 10 --record "$work/logger.csv" 2>"$work/logger.err" &
pids+=($!)
# --continuous would end at once without a terminal to wait for a key on, so a
# time limit past the end of the round; stopped early, the demo device writes
# out the rest of its samples in a rush, so rows are counted before that.
sigrok-cli --driver demo:analog_channels=12:logic_channels=0 --config samplerate=1 \
  --time "$(((seconds + 60) * 1000))" --output-format csv --output-file "$work/sigrok-cli.csv" \
  </dev/null 2>"$work/sigrok-cli.err" &
pids+=($!)
if [ -n "$baseline" ]; then
  names+=(baseline)
  "$baseline" --headless --simulate --circuits 1,2,3,4,5,6 --gain 10 --record "$work/baseline.csv" \
    2>"$work/baseline.err" &
  pids+=($!)
fi

sleep "$seconds"

ticks="$(getconf CLK_TCK)"
cpu_seconds() { awk -v t="$ticks" '{ sub(/^.*\) /, ""); printf "%.3f", ($12 + $13) / t }' "/proc/$1/stat"; }
rollup_mib() { awk -v k="$2:" '$1 == k { printf "%.1f", $2 / 1024 }' "/proc/$1/smaps_rollup"; }
switches() { cat "/proc/$1"/task/*/status 2>/dev/null | awk '/^(non)?voluntary_ctxt_switches:/ { n += $2 } END { print n + 0 }'; }

# Data lines: the logger's after its '#' lines and its column line; sigrok-cli
# puts ';' comment lines, a line of units and a few lines per sample naming
# each channel's value into its file too, so its rows are the lines of numbers.
data_rows() {
  if [ "$1" = sigrok-cli ]; then
    grep -cE '^[-+0-9.eE]+(,[-+0-9.eE]+)+$' "$work/$1.csv" || true
  else
    awk '/^#/ || $0 == "" { next } !seen { seen = 1; next } { n++ } END { print n + 0 }' "$work/$1.csv"
  fi
}

declare -A cpu rss pss ctx rows
for i in "${!names[@]}"; do
  name="${names[$i]}" pid="${pids[$i]}"
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "peers.sh: $name ended early:" >&2
    cat "$work/$name.err" >&2
    exit 1
  fi
  cpu[$name]="$(cpu_seconds "$pid")"
  rss[$name]="$(rollup_mib "$pid" Rss)"
  pss[$name]="$(rollup_mib "$pid" Pss)"
  ctx[$name]="$(switches "$pid")"
  rows[$name]="$(data_rows "$name")"
done
for i in "${!names[@]}"; do
  case "${names[$i]}" in
    sigrok-cli) kill -INT "${pids[$i]}" ;;
    *) kill -TERM "${pids[$i]}" ;;
  esac
done
for pid in "${pids[@]}"; do wait "$pid" || true; done
pids=()
for name in "${names[@]}"; do
  if [ "${rows[$name]}" -eq 0 ]; then
    echo "peers.sh: $name wrote no rows:" >&2
    cat "$work/$name.err" >&2
    exit 1
  fi
done

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'); load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "${#names[@]} programs started together, measured after ${seconds} s"
printf '%-11s %8s %6s %11s %8s %8s %10s\n' program cpu_ms rows cpu/row_ms rss_MiB pss_MiB ctxsw/min
per_row() { awk -v c="${cpu[$1]}" -v r="${rows[$1]}" 'BEGIN { printf "%.3f", 1000 * c / r }'; }
for name in "${names[@]}"; do
  printf '%-11s %8.0f %6d %11s %8s %8s %10.0f\n' "$name" "$(awk -v c="${cpu[$name]}" 'BEGIN { print 1000 * c }')" \
    "${rows[$name]}" "$(per_row "$name")" "${rss[$name]}" "${pss[$name]}" \
    "$(awk -v n="${ctx[$name]}" -v s="$seconds" 'BEGIN { print 60 * n / s }')"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
ratios() {
  echo "cpu-per-row $(ratio "$(per_row "$1")" "$(per_row sigrok-cli)") rss $(ratio "${rss[$1]}" "${rss[sigrok-cli]}")" \
    "pss $(ratio "${pss[$1]}" "${pss[sigrok-cli]}")"
}
if [ -n "$baseline" ]; then
  echo "baseline/sigrok-cli: $(ratios baseline) ctxsw $(ratio "${ctx[baseline]}" "${ctx[sigrok-cli]}")"
fi
echo "context switches logger/sigrok-cli: $(ratio "${ctx[logger]}" "${ctx[sigrok-cli]}")"
echo "logger/sigrok-cli: $(ratios logger)"
