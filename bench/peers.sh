#!/usr/bin/env bash
# The logger and the window beside peers of the field, in rounds of three
# pairings started together and measured from /proc while they run:
#
# demo    currentsense-logger recording all six circuits of the simulated board
#         to a CSV file, and sigrok-cli recording its demo device's 12 analog
#         channels at 1 Hz to a CSV file: CPU per row and memory, startup
#         included, as the two would be used.
# serial  currentsense-logger on evk21-sim over a pseudo-terminal, and sigrok-cli
#         polling a metex14 multimeter (bench/metex14_sim.py) over another:
#         both real serial I/O, compared per exchange (one request, one reply)
#         once started: CPU, system calls and context switches.
# window  currentsense (front panel alone; and a second one with the Trends
#         window open) acquiring six circuits of its simulated board, started
#         over SCPI, and PulseView acquiring its demo device's 12 analog
#         channels at 1 Hz, started with its Run button; all under one Xvfb.
#
# What is read, and how:
#   CPU      utime + stime of /proc/PID/stat (all threads, dead ones included)
#   rows     data lines in each CSV file (both write each row as it is made)
#   RSS/PSS  /proc/PID/smaps_rollup, at the end of the round
#   ctxsw    voluntary + nonvoluntary context switches of /proc/PID/task/*/status
#            (every thread still running)
#   calls    strace -c -f attached to every thread for the last STRACE seconds
#            of the round, after the other figures are read
#   exchanges  the requests each simulator answered (its log)
# The serial and window figures are taken between a read SETTLE seconds after
# the start and one at the end of the round, so start-up is not in them.
# sigrok-cli's serial library refuses a pseudo-terminal as it is (no modem
# lines, no 7-bit characters): it is given one in place of a serial port's
# device node in a mount namespace of its own, with bench/modem_lines_shim.c
# preloaded; this needs root or unprivileged user namespaces. The values
# sigrok-cli prints are checked against those the simulated meter sent.
#
#   bash bench/peers.sh [SECONDS] [BUILD-DIR]     (default 60 and build)
#   PEERS_ROUNDS=3 PEERS_SETTLE=10 PEERS_STRACE=10
#   PEERS_METER_INSTANT=1   the meter answers at once, not at its line's pace
#
# PEERS_BASELINE=/path/to/an/older/currentsense runs that program's
# `--headless` in the demo pairing as well, as a third column (say, a build of
# an earlier commit). The figures of each round are printed; the last lines are
# the medians over the rounds of the ratios to the peers:
#   window/pulseview: cpu <r> cpu-trends <r> rss <r>
#   logger/sigrok-cli serial: cpu-per-exchange <r> syscalls-per-exchange <r> rss <r>
#   logger/sigrok-cli: cpu-per-row <r> rss <r> pss <r>
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
build="${2:-build}"
rounds="${PEERS_ROUNDS:-3}"
settle="${PEERS_SETTLE:-10}"
strace_seconds="${PEERS_STRACE:-10}"
baseline="${PEERS_BASELINE:-}"
for n in "$seconds" "$rounds" "$settle" "$strace_seconds"; do
  [[ "$n" =~ ^[1-9][0-9]*$ ]] || { echo "peers.sh: SECONDS and the PEERS_ numbers must be whole numbers above 0" >&2; exit 2; }
done
((seconds > settle + 5)) || { echo "peers.sh: SECONDS must be at least PEERS_SETTLE + 5" >&2; exit 2; }

source scripts/setup.sh
install_missing_packages "${bench_packages[@]}" >&2

logger="$build/src/currentsense-logger"
window="$build/src/currentsense"
board_sim="$build/tools/evk21-sim/evk21-sim"
if [ ! -x "$logger" ] || [ ! -x "$window" ] || [ ! -x "$board_sim" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target currentsense-logger currentsense evk21-sim -j2 >&2
fi
[ -z "$baseline" ] || [ -x "$baseline" ] || { echo "peers.sh: PEERS_BASELINE $baseline is not a program" >&2; exit 2; }

# A device node that the serial library takes for a serial port (it must have
# its /sys/class/tty entry); the pseudo-terminal is mounted over it.
serial_node=""
for entry in /sys/class/tty/ttyS*; do
  [ -c "/dev/${entry##*/}" ] && { serial_node="/dev/${entry##*/}"; break; }
done
[ -n "$serial_node" ] || { echo "peers.sh: no /dev/ttyS* to stand for the meter's port" >&2; exit 1; }
namespace=(unshare --mount)
[ "$(id -u)" -eq 0 ] || namespace+=(--map-root-user)

work="$(mktemp -d)"
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
cc -shared -fPIC -O2 -o "$work/modem_lines_shim.so" bench/modem_lines_shim.c -ldl

ticks="$(getconf CLK_TCK)"
cpu_seconds() { awk -v t="$ticks" '{ sub(/^.*\) /, ""); printf "%.3f", ($12 + $13) / t }' "/proc/$1/stat"; }
rollup_mib() { awk -v k="$2:" '$1 == k { printf "%.1f", $2 / 1024 }' "/proc/$1/smaps_rollup"; }
switches() { cat "/proc/$1"/task/*/status 2>/dev/null | awk '/^(non)?voluntary_ctxt_switches:/ { n += $2 } END { print n + 0 }'; }
threads() { awk '/^Threads:/ { print $2 }' "/proc/$1/status"; }
calc() { awk "BEGIN { printf \"%.${2:-3}f\", $1 }"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.2f\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
# Waits for a program's first line of output (a simulator's path).
first_line() {
  local i
  for i in $(seq 100); do
    [ -s "$1" ] && { head -1 "$1"; return 0; }
    sleep 0.1
  done
  echo "peers.sh: nothing from ${1##*/}" >&2
  return 1
}
# Requests each simulator answered.
board_exchanges() { grep -c ' bytes ' "$work/board.log" || true; }
meter_exchanges() { grep -cE '^[0-9]+ ' "$work/meter.log" || true; }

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

# sigrok-cli prints "P1: -762 mV DC"; the meter logged "<n> -0.762". The
# printed values must be the sent ones in order, from the first reply after
# the driver's scan (the scan's own reply is not printed).
check_meter_values() {
  awk 'NR == FNR { if ($1 ~ /^[0-9]+$/) sent[$1] = $2; next }
       /^P1: / { v = $2; if ($3 == "mV") v /= 1000; else if ($3 != "V") bad = "unit " $3; got[++n] = v }
       END {
         if (bad != "" || n == 0) { print bad != "" ? bad : "no values"; exit 1 }
         for (k = 1; k <= 3; k++) {
           ok = 1
           for (i = 1; i <= n && ok; i++) if (!((i + k) in sent) || (got[i] - sent[i + k])^2 > 1e-12) ok = 0
           if (ok) exit 0
         }
         print n " values, not those sent"; exit 1
       }' "$work/meter.log" "$work/sigrok-serial.out"
}

# One SCPI line to a window, retried until its server listens; prints the reply
# of a line with a query.
scpi() {
  python3 - "$1" "$2" <<'EOF'
import socket, sys, time
port, line = int(sys.argv[1]), sys.argv[2]
deadline = time.monotonic() + 30
while True:
    try:
        s = socket.create_connection(("127.0.0.1", port), timeout=10)
        break
    except OSError:
        if time.monotonic() > deadline:
            sys.exit("peers.sh: no SCPI server on port %d" % port)
        time.sleep(0.2)
with s:
    s.sendall((line + "\nSYST:ERR?\n").encode())
    s.shutdown(socket.SHUT_WR)
    print(s.makefile().read().strip().replace("\n", " | "))
EOF
}

# PulseView: the lowest rate of the sample-rate box (the demo device's 1 Hz),
# then Run; the sample-rate box is found where a fresh PulseView puts it.
start_pulseview_run() {
  local wid before
  wid="$(timeout 30 xdotool search --sync --onlyvisible --name 'PulseView' | head -1)"
  [ -n "$wid" ] || { echo "peers.sh: PulseView showed no window" >&2; return 1; }
  sleep 2
  before="$(threads "$1")"
  xdotool windowraise "$wid" mousemove --window "$wid" 700 70 click 1
  sleep 1
  xdotool key Home Return
  sleep 1
  xdotool mousemove --window "$wid" 57 16 click 1
  sleep 2
  # Run starts the acquisition's thread.
  (($(threads "$1") > before)) || { echo "peers.sh: PulseView's Run started nothing" >&2; return 1; }
}

# Our window, moved to a place of its own: six circuits and circuit 3's gain (the logger's --gain) over
# SCPI, the OK of the jumper guide that circuit 3's gain shows (the guide gives
# it the focus: the one step a user must take on the window itself), then START
# over SCPI. The window answers before it has found its board and shows the
# guide at its next tick, so the choice is repeated until taken, and the key is
# pressed a moment later; a key that came too early (and toggled a box) is
# undone by choosing again.
failure_picture="${TMPDIR:-/tmp}/peers-window-failure.png"
start_window_run() {
  local port="$1" pid="$2" place="$3" reply attempt tries wid
  wid="$(timeout 20 xdotool search --sync --all --onlyvisible --pid "$pid" --name 'CURRENT SENSE' | head -1)"
  # (--all: by default xdotool takes a window that meets any one of the
  # conditions, the other program's window too.) Without a window manager both
  # windows open at one place, and the key would reach the one on top.
  xdotool windowmove "$wid" $place
  for attempt in 1 2 3; do
    [[ "$(scpi "$port" 'ACQ:STAT?')" == ACQUIRING* ]] && break
    reply="" tries=0
    until [ "$reply" = '0,"No error"' ]; do
      ((tries++ < 50)) || { echo "peers.sh: the window on port $port: $reply" >&2; return 1; }
      [ -z "$reply" ] || sleep 0.2
      reply="$(scpi "$port" 'ROUT:CIRC (@1:6);:CIRC3:GAIN 10')"
    done
    sleep 2
    xdotool windowraise "$wid" mousemove --window "$wid" 5 5 windowfocus --sync "$wid" key space
    # The key may have pressed START itself (the guide's OK hands it the
    # focus), so what counts is the state, not INIT's own answer.
    for tries in $(seq 10); do
      reply="$(scpi "$port" 'INIT')"
      reply="$(scpi "$port" 'ACQ:STAT?')"
      [[ "$reply" == ACQUIRING* ]] && break
      sleep 0.5
    done
  done
  if [[ "$(scpi "$port" 'ACQ:STAT?;:ROUT:CIRC?')" == 'ACQUIRING;(@1,2,3,4,5,6) | 0,"No error"' ]]; then
    return 0
  fi
  reply="$(scpi "$port" 'ACQ:STAT?;:ROUT:CIRC?')"
  echo "peers.sh: the window on port $port is not acquiring all six circuits: $reply (the screen: $failure_picture)" >&2
  import -window root "$failure_picture" 2>/dev/null || true
  return 1
}

start_display() {
  local n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1600x1200x24 -nolisten tcp 2>"$work/xvfb.err" &
  pids+=($!)
  export DISPLAY=":$n"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "peers.sh: Xvfb did not start" >&2
  return 1
}

r_demo_cpu=() r_demo_rss=() r_demo_pss=() r_demo_ctx=() r_base=()
r_serial_cpu=() r_serial_calls=() r_serial_ctx=() r_serial_rss=() r_window_cpu=() r_window_trends=() r_window_rss=()

run_round() {
  local round="$1" name pid i started=$SECONDS
  rm -rf "${work:?}"/round && mkdir -p "$work/round"
  rm -f "$work"/*.csv "$work"/*.err "$work"/*.log "$work"/*.out "$work"/*.strace
  pids=()
  declare -gA pid_of=()
  start_display
  export XDG_RUNTIME_DIR="$work/round/runtime" HOME="$work/round"
  mkdir -m 700 "$XDG_RUNTIME_DIR"

  # demo pairing
  "$logger" --simulate --circuits 1,2,3,4,5,6 --gain 10 --record "$work/logger.csv" 2>"$work/logger.err" &
  pids+=($!) && pid_of[logger]=$!
  # --continuous would end at once without a terminal to wait for a key on, so a
  # time limit past the end of the round; stopped early, the demo device writes
  # out the rest of its samples in a rush, so rows are counted before that.
  sigrok-cli --driver demo:analog_channels=12:logic_channels=0 --config samplerate=1 \
    --time "$(((seconds + 600) * 1000))" --output-format csv --output-file "$work/sigrok-cli.csv" \
    </dev/null 2>"$work/sigrok-cli.err" &
  pids+=($!) && pid_of[sigrok-cli]=$!
  if [ -n "$baseline" ]; then
    "$baseline" --headless --simulate --circuits 1,2,3,4,5,6 --gain 10 --record "$work/baseline.csv" \
      2>"$work/baseline.err" &
    pids+=($!) && pid_of[baseline]=$!
  fi

  # serial pairing
  "$board_sim" --log "$work/board.log" >"$work/board.out" 2>"$work/board.err" &
  pids+=($!)
  python3 bench/metex14_sim.py --log "$work/meter.log" ${PEERS_METER_INSTANT:+--instant} >"$work/meter.out" 2>"$work/meter.err" &
  pids+=($!) && pid_of[meter]=$!
  local board_path meter_path
  board_path="$(first_line "$work/board.out")"
  meter_path="$(first_line "$work/meter.out")"
  "$logger" --port "$board_path" --circuits 1,2,3,4,5,6 --gain 10 --record "$work/logger-serial.csv" \
    2>"$work/logger-serial.err" &
  pids+=($!) && pid_of[logger-serial]=$!
  "${namespace[@]}" sh -c 'mount --bind "$1" "$2" && shift 2 && exec env LD_PRELOAD="$0" "$@"' \
    "$work/modem_lines_shim.so" "$meter_path" "$serial_node" \
    sigrok-cli -d "metex-m3640d:conn=$serial_node" --time "$(((seconds + 600) * 1000))" \
    </dev/null >"$work/sigrok-serial.out" 2>"$work/sigrok-serial.err" &
  pids+=($!) && pid_of[sigrok-serial]=$!

  # window pairing
  local panel_port trends_port
  panel_port="$(free_port)"
  trends_port="$(free_port)"
  pulseview -c -D -d demo:analog_channels=12:logic_channels=0 >"$work/pulseview.err" 2>&1 &
  pids+=($!) && pid_of[pulseview]=$!
  start_pulseview_run "${pid_of[pulseview]}"
  QT_QPA_PLATFORM=xcb "$window" --simulate --remote "127.0.0.1:$panel_port" 2>"$work/window.err" &
  pids+=($!) && pid_of[window]=$!
  QT_QPA_PLATFORM=xcb "$window" --simulate --trends --remote "127.0.0.1:$trends_port" 2>"$work/window-trends.err" &
  pids+=($!) && pid_of[window-trends]=$!
  # A window that will not start (it happens under heavy load) leaves this
  # round's window figures out rather than the whole run.
  local windows_ok=1
  start_window_run "$panel_port" "${pid_of[window]}" "860 0" || windows_ok=0
  ((windows_ok == 0)) || start_window_run "$trends_port" "${pid_of[window-trends]}" "860 620" || windows_ok=0

  local left=$((started + settle - SECONDS))
  ((left <= 0)) || sleep "$left"
  local -A cpu0 ctx0
  for name in logger-serial sigrok-serial window window-trends pulseview; do
    cpu0[$name]="$(cpu_seconds "${pid_of[$name]}")"
    ctx0[$name]="$(switches "${pid_of[$name]}")"
  done
  local board0 meter0 t0=$SECONDS
  board0="$(board_exchanges)"
  meter0="$(meter_exchanges)"

  sleep "$((seconds - settle))"

  local -A cpu rss pss ctx rows
  for name in "${!pid_of[@]}"; do
    [ "$name" = meter ] && continue
    pid="${pid_of[$name]}"
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "peers.sh: $name ended early:" >&2
      cat "$work/$name.err" >&2
      return 1
    fi
    cpu[$name]="$(cpu_seconds "$pid")"
    rss[$name]="$(rollup_mib "$pid" Rss)"
    pss[$name]="$(rollup_mib "$pid" Pss)"
    ctx[$name]="$(switches "$pid")"
  done
  local interval=$((SECONDS - t0)) measured=$SECONDS board1 meter1
  board1="$(board_exchanges)"
  meter1="$(meter_exchanges)"
  for name in logger sigrok-cli ${baseline:+baseline}; do rows[$name]="$(data_rows "$name")"; done

  # System calls over the last seconds, the tracer on every thread of each.
  local tracers=() board2 meter2
  for name in logger-serial sigrok-serial; do
    local attach=()
    for t in /proc/"${pid_of[$name]}"/task/*; do attach+=(-p "${t##*/}"); done
    strace -c -f -o "$work/$name.strace" "${attach[@]}" 2>"$work/$name.strace.err" &
    tracers+=($!)
  done
  sleep 1 # the tracers attach
  board2="$(board_exchanges)"
  meter2="$(meter_exchanges)"
  sleep "$strace_seconds"
  local board3 meter3
  board3="$(board_exchanges)"
  meter3="$(meter_exchanges)"
  kill -INT "${tracers[@]}"
  wait "${tracers[@]}" || true

  for name in "${!pid_of[@]}"; do
    case "$name" in
      sigrok-cli | sigrok-serial) kill -INT "${pid_of[$name]}" ;;
      *) kill -TERM "${pid_of[$name]}" ;;
    esac
  done
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" || true; done
  pids=()

  for name in logger sigrok-cli ${baseline:+baseline}; do
    if [ "${rows[$name]}" -eq 0 ]; then
      echo "peers.sh: $name wrote no rows:" >&2
      cat "$work/$name.err" >&2
      return 1
    fi
  done
  local mismatch
  mismatch="$(check_meter_values)" || { echo "peers.sh: sigrok-cli and the meter disagree: $mismatch" >&2; return 1; }
  local line
  line="$(tail -1 "$work/meter.log")"
  [ "$line" = "line 1200 baud, 2 stop bits" ] || { echo "peers.sh: sigrok-cli set the meter's line to: $line" >&2; return 1; }
  [ "$(data_rows logger-serial)" -gt 0 ] || { echo "peers.sh: the logger on evk21-sim wrote no rows" >&2; cat "$work/logger-serial.err" >&2; return 1; }

  echo "round $round: machine $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'); load $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "demo pairing, measured after $((measured - started)) s"
  printf '%-11s %8s %6s %11s %8s %8s %10s\n' program cpu_ms rows cpu/row_ms rss_MiB pss_MiB ctxsw/min
  per_row() { calc "1000 * ${cpu[$1]} / ${rows[$1]}"; }
  for name in logger sigrok-cli ${baseline:+baseline}; do
    printf '%-11s %8.0f %6d %11s %8s %8s %10.0f\n' "$name" "$(calc "1000 * ${cpu[$name]}" 0)" "${rows[$name]}" \
      "$(per_row "$name")" "${rss[$name]}" "${pss[$name]}" "$(calc "60 * ${ctx[$name]} / $seconds" 0)"
  done
  r_demo_cpu+=("$(ratio "$(per_row logger)" "$(per_row sigrok-cli)")")
  r_demo_rss+=("$(ratio "${rss[logger]}" "${rss[sigrok-cli]}")")
  r_demo_pss+=("$(ratio "${pss[logger]}" "${pss[sigrok-cli]}")")
  r_demo_ctx+=("$(ratio "${ctx[logger]}" "${ctx[sigrok-cli]}")")
  if [ -n "$baseline" ]; then
    r_base+=("cpu-per-row $(ratio "$(per_row baseline)" "$(per_row sigrok-cli)") rss $(ratio "${rss[baseline]}" "${rss[sigrok-cli]}") pss $(ratio "${pss[baseline]}" "${pss[sigrok-cli]}")")
  fi

  echo "serial pairing, ${interval} s after ${settle} s of start-up; system calls over ${strace_seconds} s after that"
  printf '%-14s %9s %8s %12s %10s %10s %8s\n' program exchanges cpu_ms cpu/exch_us calls/exch ctxsw/exch rss_MiB
  local -A exch calls
  exch[logger-serial]=$((board1 - board0)) exch[sigrok-serial]=$((meter1 - meter0))
  local -A traced=([logger-serial]=$((board3 - board2)) [sigrok-serial]=$((meter3 - meter2)))
  for name in logger-serial sigrok-serial; do
    ((exch[$name] > 0 && traced[$name] > 0)) || { echo "peers.sh: $name made no exchanges" >&2; return 1; }
    calls[$name]="$(awk '$NF == "total" { print $4 }' "$work/$name.strace")"
    [ -n "${calls[$name]}" ] || { echo "peers.sh: no strace summary for $name" >&2; cat "$work/$name.strace.err" >&2; return 1; }
    printf '%-14s %9d %8.0f %12s %10s %10s %8s\n' "$name" "${exch[$name]}" \
      "$(calc "1000 * (${cpu[$name]} - ${cpu0[$name]})" 0)" \
      "$(calc "1e6 * (${cpu[$name]} - ${cpu0[$name]}) / ${exch[$name]}" 0)" \
      "$(calc "${calls[$name]} / ${traced[$name]}" 2)" \
      "$(calc "(${ctx[$name]} - ${ctx0[$name]}) / ${exch[$name]}" 2)" "${rss[$name]}"
  done
  per_exchange() { calc "(${cpu[$1]} - ${cpu0[$1]}) / ${exch[$1]}" 9; }
  r_serial_cpu+=("$(ratio "$(per_exchange logger-serial)" "$(per_exchange sigrok-serial)")")
  r_serial_calls+=("$(ratio "$(calc "${calls[logger-serial]} / ${traced[logger-serial]}" 6)" \
    "$(calc "${calls[sigrok-serial]} / ${traced[sigrok-serial]}" 6)")")
  r_serial_ctx+=("$(ratio "$(calc "(${ctx[logger-serial]} - ${ctx0[logger-serial]}) / ${exch[logger-serial]}" 6)" \
    "$(calc "(${ctx[sigrok-serial]} - ${ctx0[sigrok-serial]}) / ${exch[sigrok-serial]}" 6)")")
  r_serial_rss+=("$(ratio "${rss[logger-serial]}" "${rss[sigrok-serial]}")")

  if ((windows_ok == 0)); then
    echo "window pairing: a window did not start, left out of this round"
    echo
    return 0
  fi
  echo "window pairing, CPU over the same ${interval} s"
  printf '%-14s %8s %8s %8s\n' program cpu_ms cpu_% rss_MiB
  local -A share
  for name in window window-trends pulseview; do
    share[$name]="$(calc "100 * (${cpu[$name]} - ${cpu0[$name]}) / $interval" 3)"
    printf '%-14s %8.0f %8s %8s\n' "$name" "$(calc "1000 * (${cpu[$name]} - ${cpu0[$name]})" 0)" "${share[$name]}" "${rss[$name]}"
  done
  r_window_cpu+=("$(ratio "${share[window]}" "${share[pulseview]}")")
  r_window_trends+=("$(ratio "${share[window-trends]}" "${share[pulseview]}")")
  r_window_rss+=("$(ratio "${rss[window]}" "${rss[pulseview]}")")
  echo
}

for round in $(seq "$rounds"); do run_round "$round"; done

echo "medians of $rounds rounds"
if [ -n "$baseline" ]; then
  echo "baseline/sigrok-cli by round: $(IFS=';'; echo "${r_base[*]}")"
fi
echo "context switches logger/sigrok-cli: $(median "${r_demo_ctx[@]}")"
echo "serial context switches per exchange logger/sigrok-cli: $(median "${r_serial_ctx[@]}")"
if ((${#r_window_cpu[@]} > 0)); then
  echo "window pairing in ${#r_window_cpu[@]} of $rounds rounds"
  echo "window/pulseview: cpu $(median "${r_window_cpu[@]}") cpu-trends $(median "${r_window_trends[@]}") rss $(median "${r_window_rss[@]}")"
else
  echo "window/pulseview: no round had both windows started"
fi
echo "logger/sigrok-cli serial: cpu-per-exchange $(median "${r_serial_cpu[@]}") syscalls-per-exchange $(median "${r_serial_calls[@]}") rss $(median "${r_serial_rss[@]}")"
echo "logger/sigrok-cli: cpu-per-row $(median "${r_demo_cpu[@]}") rss $(median "${r_demo_rss[@]}") pss $(median "${r_demo_pss[@]}")"
