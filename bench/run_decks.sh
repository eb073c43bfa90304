#!/usr/bin/env bash
# Times whole runs of the benchmark decks (bench/decks/*.deck) on one thread
# and on every core: the median wall time, CPU time (user + system) and peak
# memory of several runs (GNU time), and, with valgrind installed, the
# instructions of one run on one thread (callgrind, repeatable where times are
# not). With a second executable the same figures for it, and the median of
# the per-run wall-time ratios old / new, the runs alternating old, new.
#
# Usage: bench/run_decks.sh [-n RUNS] [-t THREADS] [--old OLD_DOV] [build dir]
#   RUNS     runs per figure (default 7), THREADS the "all" count (default nproc)
#   OLD_DOV  an earlier dov (it runs with DOV_THREADS unset and no option)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=7
all=$(nproc)
old=""
while [ $# -gt 0 ]; do
  case "$1" in
    -n) runs=$2; shift 2 ;;
    -t) all=$2; shift 2 ;;
    --old) old=$2; shift 2 ;;
    *) break ;;
  esac
done
build=${1:-build}
dov="$PWD/$build/dov"
[ -x "$dov" ] || { echo "no executable $dov (build first)" >&2; exit 1; }
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
unset DOV_THREADS

median() { sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

# one_run DECK CMD...: prints "wall cpu peak_kb"
one_run() {
  local deck=$1; shift
  ( cd "$scratch" && /usr/bin/time -f '%e %U %S %M' -o "$scratch/t" "$@" < "$deck" > /dev/null 2>&1 ) || true
  awk '{printf "%s %.3f %s\n", $1, $2 + $3, $4}' "$scratch/t"
}

printf '%-24s %-8s %9s %9s %9s %11s\n' deck threads "wall (s)" "cpu (s)" "peak (MB)" "old/new"
for deck in bench/decks/*.deck; do
  name=$(basename "$deck" .deck)
  for t in 1 "$all"; do
    : > "$scratch/new"; : > "$scratch/old"; : > "$scratch/ratio"
    one_run "$PWD/$deck" "$dov" --threads "$t" > /dev/null  # warm-up
    for _ in $(seq "$runs"); do
      if [ -n "$old" ]; then
        o=$(one_run "$PWD/$deck" "$old"); echo "$o" >> "$scratch/old"
      fi
      n=$(one_run "$PWD/$deck" "$dov" --threads "$t"); echo "$n" >> "$scratch/new"
      if [ -n "$old" ]; then
        echo "$o $n" | awk '{ if ($4 > 0) printf "%.4f\n", $1 / $4 }' >> "$scratch/ratio"
      fi
    done
    w=$(cut -d' ' -f1 "$scratch/new" | median)
    c=$(cut -d' ' -f2 "$scratch/new" | median)
    m=$(cut -d' ' -f3 "$scratch/new" | median)
    r="-"
    [ -n "$old" ] && r=$(median < "$scratch/ratio")
    printf '%-24s %-8s %9s %9s %9.1f %11s\n' "$name" "$t" "$w" "$c" "$(echo "$m / 1024" | bc -l)" "$r"
  done
  if [ -n "$old" ]; then
    w=$(cut -d' ' -f1 "$scratch/old" | median)
    c=$(cut -d' ' -f2 "$scratch/old" | median)
    m=$(cut -d' ' -f3 "$scratch/old" | median)
    printf '%-24s %-8s %9s %9s %9.1f %11s\n' "$name" "old" "$w" "$c" "$(echo "$m / 1024" | bc -l)" "-"
  fi
done

if command -v valgrind >/dev/null; then
  echo
  printf '%-24s %16s %16s\n' deck "instructions" "old"
  for deck in bench/decks/*.deck; do
    name=$(basename "$deck" .deck)
    count() {
      ( cd "$scratch" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" \
          < "$OLDPWD/$deck" > /dev/null 2> "$scratch/vg" ) || true
      sed -n 's/.*Collected : \([0-9]*\).*/\1/p; s/.*I *refs: *\([0-9,]*\).*/\1/p' "$scratch/vg" | tr -d , | tail -1
    }
    n=$(count "$dov" --threads 1)
    o="-"
    [ -n "$old" ] && o=$(count "$old")
    printf '%-24s %16s %16s\n' "$name" "$n" "$o"
  done
fi
