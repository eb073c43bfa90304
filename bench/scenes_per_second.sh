#!/usr/bin/env bash
# Scenes per second of the standard scene (bench/decks/standard_scene.deck)
# for 1, 2, 4 and every core (nproc) of concurrent workers, run two ways:
#   one process     threads in one process: `dov --jobs K --threads 1 --no-report`
#                   on M copies of the deck (JSON Lines thrown away)
#   processes       K separate `dov --threads 1 < deck` processes at once, each
#                   running its share of the same M scenes one after another
# with M = SCENES x K, so that every worker runs SCENES scenes in both ways.
# Each figure is the median over REPS repetitions of M / wall time; the two
# ways alternate within a repetition so that they see the same machine load.
# Every result is checked (status completed, report identical to a reference
# run) after the timing. The table gives, per worker count, the scenes/s of
# both ways, their ratio (one process / processes), the speed-up of each way
# over 1 worker (over the smallest count given with -w) and the CPU time
# (user + system) per scene of each way, medians too: a CPU time that stays
# put while the speed-up falls behind the worker count means too few free
# cores, one that grows means the workers slow each other down (caches,
# memory, clock). Builds nothing: build first with
#   cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build -j
#
# Usage: bench/scenes_per_second.sh [-r REPS] [-n SCENES] [-w "K1 K2 ..."] [-d DECK] [build dir]
#   REPS    repetitions per figure (default 3)
#   SCENES  scenes per worker, at least 2 (default 8): one file alone would
#           not run through the --jobs pool
#   K...    worker counts (default 1 2 4 and nproc, those not above nproc)
#   DECK    the deck to run (default bench/decks/standard_scene.deck)
set -euo pipefail
export LC_ALL=C  # a decimal point in EPOCHREALTIME and in awk's output
cd "$(dirname "$0")/.."

usage() {  # the usage lines of this header; on standard error unless asked for
  local text
  text=$(sed -n '/^# Usage:/,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//')
  if [ "${1:-2}" -eq 0 ]; then echo "$text"; else echo "$text" >&2; fi
  exit "${1:-2}"
}
# need_count ARGC VALUE: the option -r or -n has a value, a whole number above 0
need_count() { [ "$1" -ge 2 ] || usage; is_count "$2" || usage; }
is_count() { [[ $1 =~ ^[1-9][0-9]*$ ]]; }

reps=3
per_worker=8
workers=""
deck=bench/decks/standard_scene.deck
while [ $# -gt 0 ]; do
  case "$1" in
    -r) need_count $# "${2:-}"; reps=$2; shift 2 ;;
    -n) need_count $# "${2:-}"; per_worker=$2; [ "$2" -ge 2 ] || usage; shift 2 ;;
    -w) [ $# -ge 2 ] || usage; workers=$2; shift 2 ;;
    -d) [ $# -ge 2 ] || usage; deck=$2; shift 2 ;;
    -h|--help) usage 0 ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -le 1 ] || usage
build=${1:-build}
dov="$PWD/$build/dov"
[ -x "$dov" ] || { echo "no executable $dov (build first)" >&2; exit 1; }
[ -r "$deck" ] || { echo "cannot read the deck $deck" >&2; exit 1; }
deck=$(cd "$(dirname "$deck")" && pwd)/$(basename "$deck")

cores=$(nproc)
if [ -z "$workers" ]; then
  workers=$(for k in 1 2 4 "$cores"; do [ "$k" -le "$cores" ] && echo "$k"; done | sort -nu | tr '\n' ' ')
fi
for k in $workers; do is_count "$k" || usage; done
workers=$(printf '%s\n' $workers | sort -nu | tr '\n' ' ')  # word splitting wanted: a list

scratch=$(mktemp -d "${TMPDIR:-/tmp}/dov-sps.XXXXXX")
pids=()
# pids: the running dov (one process) or the workers (processes), which an
# interrupted run stops, the workers with the dov each one is running.
cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    if command -v pkill >/dev/null; then pkill -TERM -P "$pid" 2>/dev/null || true; fi
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
unset DOV_THREADS

now() { echo "$EPOCHREALTIME"; }
# CPU seconds (user + system) of the waited-for children of this shell so far.
child_cpu() {
  local stat
  stat=$(< /proc/$$/stat)
  stat=${stat##*) }  # the fields after the command name
  awk -v s="$stat" -v hz="$(getconf CLK_TCK)" 'BEGIN {split(s, f, " "); printf "%.2f", (f[14] + f[15]) / hz}'
}
median() { sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

# The reference report: every run of both ways must give exactly this.
"$dov" --threads 1 < "$deck" > "$scratch/reference" || {
  echo "the deck does not run: $deck (status $?)" >&2; exit 1; }
grep -q 'apparent reflectance' "$scratch/reference" || {
  echo "the deck's report has no results: $deck" >&2; exit 1; }

# M copies of the deck for --jobs (the largest M needed), and the reports one
# separate-process worker must produce (its SCENES reports one after another).
max_k=${workers% }
max_k=${max_k##* }
mkdir "$scratch/decks"
for i in $(seq $((per_worker * max_k))); do cp "$deck" "$scratch/decks/$(printf '%05d' "$i").deck"; done
for _ in $(seq "$per_worker"); do cat "$scratch/reference"; done > "$scratch/expected"

# The two ways set `elapsed`, the wall seconds of SCENES x K scenes, and `cpu`,
# the CPU seconds of their processes; they run in this shell (not in a
# command substitution) so that a failure ends the script and the cleanup
# knows the workers.
elapsed="" cpu=""

# one_process K: `dov --jobs K` on the first SCENES x K copies.
one_process() {
  local k=$1 m=$(($1 * per_worker)) t0 t1 c0 c1 st=0
  local files=()
  mapfile -t files < <(printf '%s\n' "$scratch"/decks/*.deck | head -n "$m")
  c0=$(child_cpu)
  t0=$(now)
  # In the background and waited for, so that a signal stops it at once.
  "$dov" --jobs "$k" --threads 1 --no-report "${files[@]}" > "$scratch/jobs.jsonl" &
  pids=($!)
  wait "${pids[0]}" || st=$?
  t1=$(now)
  c1=$(child_cpu)
  pids=()
  [ "$st" -eq 0 ] || { echo "dov --jobs $k ended with status $st" >&2; exit 1; }
  local ok
  ok=$(grep -c '"status":"completed"' "$scratch/jobs.jsonl" || true)
  [ "$ok" -eq "$m" ] || { echo "dov --jobs $k: $ok of $m scenes completed" >&2; exit 1; }
  elapsed=$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.6f", b - a}')
  cpu=$(awk -v a="$c0" -v b="$c1" 'BEGIN {printf "%.2f", b - a}')
}

# processes K: K workers at once, each running SCENES separate `dov < deck`
# processes one after another.
processes() {
  local k=$1 w t0 t1 c0 c1 st=0
  pids=()
  c0=$(child_cpu)
  t0=$(now)
  for w in $(seq "$k"); do
    (
      for _ in $(seq "$per_worker"); do "$dov" --threads 1 < "$deck" || exit $?; done
    ) > "$scratch/proc.$w" &
    pids+=($!)
  done
  for w in "${pids[@]}"; do wait "$w" || st=$?; done
  t1=$(now)
  c1=$(child_cpu)
  pids=()
  [ "$st" -eq 0 ] || { echo "a dov process ended with status $st" >&2; exit 1; }
  for w in $(seq "$k"); do
    cmp -s "$scratch/proc.$w" "$scratch/expected" || {
      echo "worker $w of $k: the reports differ from the reference run" >&2; exit 1; }
  done
  elapsed=$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.6f", b - a}')
  cpu=$(awk -v a="$c0" -v b="$c1" 'BEGIN {printf "%.2f", b - a}')
}

rate() { awk -v m="$1" -v t="$2" 'BEGIN {printf "%.3f\n", m / t}'; }
per_scene() { awk -v m="$1" -v c="$2" 'BEGIN {printf "%.3f\n", c / m}'; }

echo "deck $(basename "$deck"), $cores cores, $per_worker scenes per worker, median of $reps," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"
one_process 1  # warm-up: the executable and the decks in the page cache
printf '%7s %7s %12s %12s %6s %11s %11s %12s %12s\n' workers scenes "1 process/s" "processes/s" \
  ratio "speed-up 1p" "speed-up np" "cpu/scene 1p" "cpu/scene np"
base_one="" base_sep=""
for k in $workers; do
  m=$((k * per_worker))
  : > "$scratch/r1"; : > "$scratch/rn"; : > "$scratch/c1"; : > "$scratch/cn"
  for _ in $(seq "$reps"); do
    one_process "$k"
    rate "$m" "$elapsed" >> "$scratch/r1"
    per_scene "$m" "$cpu" >> "$scratch/c1"
    processes "$k"
    rate "$m" "$elapsed" >> "$scratch/rn"
    per_scene "$m" "$cpu" >> "$scratch/cn"
  done
  r1=$(median < "$scratch/r1")
  rn=$(median < "$scratch/rn")
  c1=$(median < "$scratch/c1")
  cn=$(median < "$scratch/cn")
  [ -n "$base_one" ] || { base_one=$r1; base_sep=$rn; }
  awk -v k="$k" -v m="$m" -v a="$r1" -v b="$rn" -v a0="$base_one" -v b0="$base_sep" \
    -v c1="$c1" -v cn="$cn" 'BEGIN {printf "%7d %7d %12.2f %12.2f %6.3f %11.2f %11.2f %12.3f %12.3f\n",
      k, m, a, b, a / b, a / a0, b / b0, c1, cn}'
done
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
