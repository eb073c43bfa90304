#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ (clang-14, address and undefined-
# behaviour sanitizers, build folder build-fuzz) and runs them.
#
#   tools/fuzz.sh [--minutes N] [--jobs N] [--no-build] [HARNESS...]
#       runs each harness (deck_reader, whole_run; default both, one after the
#       other) for N minutes (default 10) on N jobs (default: every core) in
#       libFuzzer's fork mode, going on past findings. The corpus grows in
#       build-fuzz/corpus/HARNESS (kept between runs), the findings go to
#       build-fuzz/findings/HARNESS. Exits 1 if there is any finding there.
#   tools/fuzz.sh --ci [--seconds N]
#       the test command's stage: both harnesses side by side, one core each,
#       from the seed decks alone, the deck reader for N seconds (default 60)
#       and a whole run, a thousand times slower, for 2.5 N; exits non-zero at
#       the first finding (a crash, a sanitizer report, a violated property of
#       the run, a hang beyond 10 s or a runaway memory use).
#
# The seeds are the decks of examples/, tests/golden/ and tests/decks/, copied
# for each run; fuzz/deck.dict is the dictionary.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build-fuzz"

ci=0 minutes=10 seconds=60 build_it=1
jobs=$(nproc 2>/dev/null || echo 2)
harnesses=()
while [ $# -gt 0 ]; do
  case "$1" in
    --ci) ci=1 ;;
    --minutes) minutes="$2"; shift ;;
    --seconds) seconds="$2"; shift ;;
    --jobs) jobs="$2"; shift ;;
    --no-build) build_it=0 ;;
    deck_reader|whole_run) harnesses+=("$1") ;;
    -h|--help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "fuzz.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
[ ${#harnesses[@]} -gt 0 ] || harnesses=(deck_reader whole_run)

if [ "$build_it" = 1 ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDOV_FUZZ=ON -DDOV_TESTS=OFF >/dev/null
  cmake --build "$build" -j "$jobs" --target deck_reader_fuzzer whole_run_fuzzer
fi

# This run's seeds, named by their folder, and the scratch folders of its
# harnesses (the ".mie" files a deck names): removed at the end.
work="$build/tmp/$$"
seeds="$work/seeds"
trap 'rm -rf "$work"' EXIT
mkdir -p "$seeds" "$work/scratch"
for f in examples/*.deck; do cp "$f" "$seeds/examples_$(basename "$f")"; done
for f in tests/golden/*.deck; do cp "$f" "$seeds/golden_$(basename "$f")"; done
for f in tests/decks/*.deck; do cp "$f" "$seeds/decks_$(basename "$f")"; done
export TMPDIR="$work/scratch"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"

# The per-input limits: a whole run gets 10 s and 2 GiB, a reading of the
# deck (with the capped Mie computation) 10 s and 1 GiB.
options() {
  case "$1" in
    whole_run) echo "-timeout=10 -rss_limit_mb=2048" ;;
    deck_reader) echo "-timeout=10 -rss_limit_mb=1024" ;;
  esac
}

if [ "$ci" = 1 ]; then
  pids=()
  for h in "${harnesses[@]}"; do
    corpus="$build/ci/corpus/$h" findings="$build/ci/findings/$h"
    rm -rf "$corpus" "$findings"
    mkdir -p "$corpus" "$findings"
    t=$seconds
    [ "$h" = whole_run ] && t=$((seconds * 5 / 2))
    # shellcheck disable=SC2046
    "$build/fuzz/${h}_fuzzer" $(options "$h") -max_total_time="$t" -print_final_stats=1 \
      -dict="$root/fuzz/deck.dict" -artifact_prefix="$findings/" "$corpus" "$seeds" \
      >"$build/ci/$h.log" 2>&1 &
    pids+=($!)
  done
  status=0
  for i in "${!harnesses[@]}"; do
    h=${harnesses[$i]}
    if wait "${pids[$i]}"; then
      runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/ci/$h.log")
      t=$seconds
      [ "$h" = whole_run ] && t=$((seconds * 5 / 2))
      echo "fuzz $h: ${runs:-?} inputs in $t s, no finding"
    else
      status=1
      echo "fuzz $h: FINDING (log $build/ci/$h.log, input in $build/ci/findings/$h):"
      grep -E "ERROR|violation|SUMMARY|dov .*fuzzer" "$build/ci/$h.log" | head -20 || true
      ls "$build/ci/findings/$h"
    fi
  done
  exit "$status"
fi

for h in "${harnesses[@]}"; do
  corpus="$build/corpus/$h" findings="$build/findings/$h"
  mkdir -p "$corpus" "$findings"
  echo "fuzz $h: $minutes min on $jobs jobs, corpus $corpus, findings $findings"
  # shellcheck disable=SC2046
  "$build/fuzz/${h}_fuzzer" $(options "$h") -max_total_time=$((minutes * 60)) -fork="$jobs" \
    -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -print_final_stats=1 \
    -dict="$root/fuzz/deck.dict" -artifact_prefix="$findings/" "$corpus" "$seeds" \
    2>&1 | tee "$build/$h.log" | grep -E "^#[0-9]+: cov|INFO: fuzzed for|crash|Timeout|oom" || true
done
found=$(find "${harnesses[@]/#/$build/findings/}" -type f 2>/dev/null | wc -l)
echo "fuzz: $found findings in $build/findings"
[ "$found" = 0 ]
