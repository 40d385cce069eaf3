#!/usr/bin/env bash
# The logger's resident and proportional memory in a plain logging run and in
# one with remote control, read from /proc/PID/smaps_rollup 15 s into a 20 s
# run on the simulated board, with whether Qt Network is mapped. Each LOGGER
# given (e.g. this build's and main's) is run by turns, ROUNDS times.
#
#   bash bench/logger_memory.sh [-n ROUNDS] LOGGER...
set -euo pipefail
rounds=3
while getopts "n:" opt; do
  case "$opt" in
    n) rounds="$OPTARG" ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
(($# > 0)) || { echo "usage: $0 [-n ROUNDS] LOGGER..." >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One run: prints "rss_kB pss_kB qt_network_mapped".
measure() {
  local logger="$1" pid rss pss net
  shift
  "$logger" --simulate --circuits 1 --record "$work/x.csv" --overwrite --duration 20 "$@" >/dev/null 2>"$work/err" &
  pid=$!
  sleep 15
  rss="$(awk '/^Rss:/ { print $2 }' "/proc/$pid/smaps_rollup")"
  pss="$(awk '/^Pss:/ { print $2 }' "/proc/$pid/smaps_rollup")"
  net="$(grep -c libQt6Network "/proc/$pid/maps" || true)"
  wait "$pid" || { cat "$work/err" >&2; exit 1; }
  echo "$rss $pss $((net > 0))"
}

echo "load $(cut -d' ' -f1-3 /proc/loadavg); $(date -u '+%F %H:%M') UTC"
printf '%-7s %-6s %-8s %-8s %-11s %s\n' round run rss_kB pss_kB qt_network logger
for ((round = 1; round <= rounds; round++)); do
  for logger in "$@"; do
    port="$((20000 + RANDOM % 20000))"
    read -r rss pss net < <(measure "$logger")
    printf '%-7s %-6s %-8s %-8s %-11s %s\n' "$round" plain "$rss" "$pss" "$net" "$logger"
    read -r rss pss net < <(measure "$logger" --remote "127.0.0.1:$port")
    printf '%-7s %-6s %-8s %-8s %-11s %s\n' "$round" remote "$rss" "$pss" "$net" "$logger"
  done
done
echo "load $(cut -d' ' -f1-3 /proc/loadavg)"
