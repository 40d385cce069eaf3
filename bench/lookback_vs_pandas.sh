#!/usr/bin/env bash
# Reading a large recording back, beside pandas in the same run: a generated
# recording of ROWS rows (six circuits, as the logger writes them, with
# pauses, alarm lines and missing values), then in turn, ROUNDS times:
#   reader   bench/recording_read: the reader alone (wall time inside the
#            program, peak RSS)
#   report   currentsense-logger --report FILE --json (wall and CPU time,
#            user + system, and peak RSS of the whole process, by /usr/bin/time)
#   pandas   python3 -c 'import pandas; pandas.read_csv(FILE, comment="#")'
#            (the same figures of the whole process; the read_csv call alone
#            is timed inside too, wall and CPU of the process)
# with Debian's python3 and python3-pandas (installed when missing). The last
# lines are the median report time over the median pandas time, wall and CPU,
# of the whole pandas process and of the read_csv call alone (what the goal
# compares with): on a machine shared with other work the CPU ratios are the
# fairer ones.
#
#   bash bench/lookback_vs_pandas.sh [ROWS] [ROUNDS] [BUILD-DIR]
#       (default 1000000, 3 and build-bench, a Release build with benchmarks)
set -euo pipefail
cd "$(dirname "$0")/.."

rows="${1:-1000000}"
rounds="${2:-3}"
build="${3:-build-bench}"

source scripts/setup.sh
install_missing_packages "${bench_packages[@]}" >&2

if [ ! -x "$build/bench/recording_read" ] || [ ! -x "$build/src/currentsense-logger" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCURRENTSENSE_BUILD_BENCH=ON -DCURRENTSENSE_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --target make_recording recording_read currentsense-logger -j2 >&2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
file="$work/recording.csv"
"$build/bench/make_recording" "$file" "$rows"
echo "recording: $rows rows, $(($(stat -c %s "$file") / 1000000)) MB"

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
timed() { /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >"$work/out" 2>"$work/err" && cat "$work/time"; }

: >"$work/report" && : >"$work/pandas" && : >"$work/report-cpu" && : >"$work/pandas-cpu"
: >"$work/read_csv" && : >"$work/read_csv-cpu"
for ((round = 1; round <= rounds; round++)); do
  echo "round $round"
  echo "  reader: $("$build/bench/recording_read" "$file")"
  read -r seconds user system kb < <(timed "$build/src/currentsense-logger" --report "$file" --json)
  cpu="$(awk -v u="$user" -v s="$system" 'BEGIN {print u + s}')"
  echo "  report: $seconds s wall, $cpu s CPU, peak RSS $((kb / 1000)) MB"
  echo "$seconds" >>"$work/report" && echo "$cpu" >>"$work/report-cpu"
  read -r seconds user system kb < <(timed /usr/bin/python3 -c '
import sys, time
import pandas
start, start_cpu = time.perf_counter(), time.process_time()
frame = pandas.read_csv(sys.argv[1], comment="#")
wall, cpu = time.perf_counter() - start, time.process_time() - start_cpu
print(f"read_csv {wall:.3f} s wall {cpu:.3f} s CPU, {len(frame)} rows, pandas {pandas.__version__}")
' "$file")
  cpu="$(awk -v u="$user" -v s="$system" 'BEGIN {print u + s}')"
  echo "  pandas: $seconds s wall, $cpu s CPU, peak RSS $((kb / 1000)) MB ($(cat "$work/out"))"
  echo "$seconds" >>"$work/pandas" && echo "$cpu" >>"$work/pandas-cpu"
  read -r _ read_wall _ _ read_cpu _ <"$work/out"
  echo "$read_wall" >>"$work/read_csv" && echo "$read_cpu" >>"$work/read_csv-cpu"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
report="$(median <"$work/report")" pandas="$(median <"$work/pandas")"
report_cpu="$(median <"$work/report-cpu")" pandas_cpu="$(median <"$work/pandas-cpu")"
echo "median wall: report $report s, pandas $pandas s, report/pandas $(ratio "$report" "$pandas")"
echo "median CPU:  report $report_cpu s, pandas $pandas_cpu s, report/pandas $(ratio "$report_cpu" "$pandas_cpu")"
read_wall="$(median <"$work/read_csv")" read_cpu="$(median <"$work/read_csv-cpu")"
echo "median wall: report $report s, read_csv alone $read_wall s, report/read_csv $(ratio "$report" "$read_wall")"
echo "median CPU:  report $report_cpu s, read_csv alone $read_cpu s, report/read_csv $(ratio "$report_cpu" "$read_cpu")"
