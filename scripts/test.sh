#!/usr/bin/env bash
# Sets up, builds and runs every test. Window tests run on Qt's offscreen
# platform, so no display is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
# What scripts/setup.sh does (packages, then build/), with the other build
# folders configured and the habits checked meanwhile.
source scripts/setup.sh
install_missing_packages "${packages[@]}"
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"
root="$PWD"
step() { printf '\n== %s\n' "$*"; }
# Every ctest run's summary is kept, for the count on the last line.
summary="$(mktemp)"
logs="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$summary" "$logs"' EXIT
# Most tests wait on threads, timers and child processes rather than compute:
# twice as many at once as there are cores keeps the cores busy.
tests_at_once="$((2 * jobs))"

# A step runs while the next configuration compiles: a suite's tests mostly
# wait, and the compiler fills the cores they leave. The compiler runs niced,
# so the tests get the cores when they ask; a step's output is shown, whole,
# when it ends.
in_background() {
  local name="$1"
  shift
  "$@" >"$logs/$name" 2>&1 &
  echo "$!" >"$logs/$name.pid"
}
show_background() {
  local name="$1" status=0
  wait "$(cat "$logs/$name.pid")" || status=$?
  cat "$logs/$name"
  cat "$logs/$name" >>"$summary"
  return "$status"
}
compile() { nice -n 10 cmake --build "$@" -j"$jobs"; }

# Habits that are checked, not only written down: the folders' arrows and the
# house format (.clang-format; aligned tables sit between clang-format off/on).
habits() {
  python3 scripts/check-arrows.py
  git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
}
# The sanitizer builds use clang, as the fuzz build does: the instrumented
# tests compile in half of GCC's time, and the plain build already has GCC's
# view of the code.
configure_others() {
  CC=clang CXX=clang++ cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCURRENTSENSE_SANITIZE=address -DCURRENTSENSE_BUILD_BENCH=OFF >/dev/null
  CC=clang CXX=clang++ cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCURRENTSENSE_SANITIZE=thread -DCURRENTSENSE_BUILD_BENCH=OFF >/dev/null
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCURRENTSENSE_FUZZ=ON -DCURRENTSENSE_BUILD_TESTS=OFF -DCURRENTSENSE_BUILD_BENCH=OFF >/dev/null
}
in_background habits habits
in_background configure configure_others
# clang-tidy on the files this change touches (scripts/tidy.sh says which).
# It needs no build, only a compile database and Qt's generated sources, and
# runs niced from the start to the end: it takes what the builds and the
# waiting tests leave of the cores.
in_background tidy bash scripts/tidy.sh
configure_build
cmake --build build -j"$jobs"
show_background habits
show_background configure

# The plain suite, then a short soak, the same code under the sanitizers and a
# short fuzz run, each in a build directory of its own so that build/ stays the
# plain build.
plain_suite() {
  ctest --test-dir build --output-on-failure -j"$tests_at_once"
  # A short soak of the acquisition link: memory, descriptors and controller
  # opens must not grow over many runs (the full million steps: bench/BENCHMARKS.md).
  step "Soak: 200000 scan steps"
  ./build/bench/soak --steps 200000
}

# --- AddressSanitizer + UBSan (+ LeakSanitizer): the whole suite -----------
asan_suite() {
  # LeakSanitizer stops the whole process tree with a fatal error where it may
  # not ptrace (some containers and CI sandboxes); leaks are then left out
  # rather than every test failing for it.
  local leaks=1 probe
  if ! probe="$(ASAN_OPTIONS=detect_leaks=1 ./build-asan/tests/tests_core --gtest_list_tests 2>&1 >/dev/null)"; then
    if grep -q "LeakSanitizer has encountered a fatal error" <<<"$probe"; then
      echo "LeakSanitizer cannot run here: leak checks are off for this run"
      leaks=0
    fi
  fi
  ASAN_OPTIONS="halt_on_error=1:detect_leaks=$leaks:check_initialization_order=1:strict_init_order=1" \
  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    ctest --test-dir build-asan --output-on-failure -j"$tests_at_once"
}

# --- ThreadSanitizer: the suites that run the worker -----------------------
# Qt itself is not instrumented; tests/sanitizers/tsan.supp says which of its
# frames are suppressed and why.
# The headless logger's tests run the instrumented program itself, which
# inherits TSAN_OPTIONS: a race there halts it and fails its test.
# The box style's test is left out: it runs no thread of ours, and the
# antialiased frames it paints into images are filled by Qt's raster engine
# on threads of Qt's own pool, handed over and back under Qt's uninstrumented
# locks, which TSan reports in ever other frames (ASan still runs it).
tsan_suite() {
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/sanitizers/tsan.supp" \
    ctest --test-dir build-tsan --output-on-failure -j"$tests_at_once" -R '^(link\.|panel\.|realink\.HeadlessLogger\.)' \
    -E '^panel\.CachedBoxStyle\.'
}

fuzz_targets=(reading_code lenient_parse general_format command_decoder calibration_file scpi_parser alarm_rules
  recording_reader)

in_background plain plain_suite
step "AddressSanitizer and UBSan: building (the plain suite runs meanwhile)"
compile build-asan
step "Plain build: all tests"
show_background plain

in_background asan asan_suite
step "ThreadSanitizer: building (the AddressSanitizer suite runs meanwhile)"
compile build-tsan --target tests_link tests_panel tests_realink
step "AddressSanitizer and UBSan: all tests"
show_background asan

in_background tsan tsan_suite
step "libFuzzer: building (the ThreadSanitizer suite runs meanwhile)"
compile build-fuzz --target "${fuzz_targets[@]/#/fuzz_}"
step "ThreadSanitizer: link, window and headless logger tests"
show_background tsan

# --- libFuzzer: 15 s per target, with the cores to themselves ---------------
step "libFuzzer: parsers and the simulated controller"
mkdir -p build-fuzz/artifacts
fuzz_one() {
  local t="$1" log="build-fuzz/fuzz_$1.log"
  # New inputs go to the build's own corpus; the seeds in fuzz/corpus stay as written.
  mkdir -p "build-fuzz/corpus/$t"
  if ! "./build-fuzz/fuzz/fuzz_$t" -max_total_time=15 -print_final_stats=1 \
      -artifact_prefix="build-fuzz/artifacts/$t-" "build-fuzz/corpus/$t" "fuzz/corpus/$t" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz_$t failed; the input is in build-fuzz/artifacts/"
    return 1
  fi
  echo "fuzz_$t: $(grep -m1 -o 'Done [0-9]* runs in [0-9]* second(s)' "$log")"
}
# One target per core at a time: each runs single-threaded for its 15 s.
running=() fuzz_failed=0
for t in "${fuzz_targets[@]}"; do
  fuzz_one "$t" &
  running+=("$!")
  if ((${#running[@]} >= jobs)); then
    wait "${running[0]}" || fuzz_failed=1
    running=("${running[@]:1}")
  fi
done
for pid in "${running[@]}"; do wait "$pid" || fuzz_failed=1; done
((fuzz_failed == 0)) || exit 1

step "clang-tidy: the changed files"
show_background tidy

# Any failure has ended the script before this point.
runs=0
for n in $(grep -oE 'tests failed out of [0-9]+' "$summary" | grep -oE '[0-9]+$'); do runs=$((runs + n)); done
step "All tests passed (plain, AddressSanitizer and ThreadSanitizer runs; fuzzing clean)"
echo "$runs passed, 0 failed"
