#!/usr/bin/env bash
# A change against the code it started from, measured in one run on one
# machine: the sources of REV (default: where this branch left main) are
# exported to a temporary folder with this tree's bench/ laid over them, both
# are built, and the benchmarks run by turns, before then after, ROUNDS times.
# Prints the median CPU time per iteration (and of each counter) of both and
# their ratio, after/before.
#
#   bash bench/before_after.sh [-r REV] [-n ROUNDS] [-b BUILD] BENCH[:FILTER] ...
#   e.g. bash bench/before_after.sh -n 5 trends_bench:RedrawAtResize window_cycle_bench
set -euo pipefail
cd "$(dirname "$0")/.."
rev="$(git merge-base HEAD main)"
rounds=3
after_build=build
while getopts "r:n:b:" opt; do
  case "$opt" in
    r) rev="$OPTARG" ;;
    n) rounds="$OPTARG" ;;
    b) after_build="$OPTARG" ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || { echo "name at least one benchmark" >&2; exit 2; }

before_src="${TMPDIR:-/tmp}/currentsense-before-$(git rev-parse --short "$rev")"
if [ ! -d "$before_src/src" ]; then
  mkdir -p "$before_src"
  git archive "$rev" | tar -x -C "$before_src"
fi
rm -rf "$before_src/bench"
cp -r bench "$before_src/bench"

targets=()
for spec in "$@"; do targets+=("${spec%%:*}"); done
for pair in "$before_src:$before_src/build" ".:$after_build"; do
  src="${pair%%:*}"
  build="${pair#*:}"
  cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  nice cmake --build "$build" -j2 --target "${targets[@]}" >/dev/null
done

results="$(mktemp -d)"
trap 'rm -rf "$results"' EXIT
export QT_QPA_PLATFORM=offscreen
for ((round = 1; round <= rounds; round++)); do
  for spec in "$@"; do
    bench="${spec%%:*}"
    filter="."
    [ "$spec" != "$bench" ] && filter="${spec#*:}"
    for side in before after; do
      build="$after_build"
      [ "$side" = before ] && build="$before_src/build"
      "$build/bench/$bench" --benchmark_filter="$filter" --benchmark_format=json \
        >"$results/$side-$bench-$round.json" 2>/dev/null
    done
  done
done

python3 - "$results" <<'EOF'
import glob, json, os, statistics, sys

folder = sys.argv[1]
figures = {}  # (benchmark name, figure) -> side -> values
for path in sorted(glob.glob(os.path.join(folder, "*.json"))):
    side = os.path.basename(path).split("-", 1)[0]
    with open(path) as f:
        for b in json.load(f)["benchmarks"]:
            name = b["name"] + (" (" + b["label"] + ")" if b.get("label") else "")
            values = {"cpu_time_" + b["time_unit"]: b["cpu_time"]}
            for key, value in b.items():
                if key.endswith(("_per_cycle", "_per_tick", "_MiB", "_percent")):
                    values[key] = value
            for figure, value in values.items():
                figures.setdefault((name, figure), {}).setdefault(side, []).append(value)
print(f"{'benchmark':58} {'figure':18} {'before':>10} {'after':>10} {'after/before':>12}")
for (name, figure), sides in figures.items():
    before = statistics.median(sides.get("before", [float("nan")]))
    after = statistics.median(sides.get("after", [float("nan")]))
    ratio = after / before if before else float("nan")
    print(f"{name:58} {figure:18} {before:10.3f} {after:10.3f} {ratio:12.2f}")
print(f"medians of {len(next(iter(figures.values()))['after'])} rounds each")
EOF
