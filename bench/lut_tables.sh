#!/usr/bin/env bash
# The look-up tables of bench/lut_tables.cpp, one mode per process (so that
# each peak memory is its mode's own), then a summary: scenes per second,
# peak memory, the ratios batch / scene by scene (table A on one thread,
# table C), every core / one thread (table A), and how the time of table A
# divides between solving and finishing. Builds nothing: build first with
#   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DDOV_BENCH=ON
#   cmake --build build-bench -j 4 --target lut_tables
# The full tables take long (table A today: one solution per sun, view
# direction, band and aot550, 3528 of them, about 15 minutes on one core);
# --quick runs reduced tables in seconds.
#
# Usage: bench/lut_tables.sh [--quick] [--batches N] [--sample N] [--check K] [--modes "M ..."] [build dir]
#   --quick     reduced tables (A: 128 scenes, C: 6)
#   --batches N modes a and b run only N of table A's 12 batches (one sun
#               zenith and aot550 each), spread evenly, scaled to the table
#   --sample N  scenes of table A run scene by scene (default 500)
#   --check K   scenes of each batch mode run again alone and compared (default 2)
#   --modes     the modes to run, among finish a a-single b c c-single (default all)
#   build dir   the build folder holding lut_tables (default build)
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."

usage() {
  sed -n '/^# Usage:/,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
}

args=()
check=2
modes="finish a a-single b c c-single"
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) args+=(--quick); shift ;;
    --sample) [ $# -ge 2 ] || usage; args+=(--sample "$2"); shift 2 ;;
    --batches) [ $# -ge 2 ] || usage; args+=(--batches "$2"); shift 2 ;;
    --check) [ $# -ge 2 ] || usage; check=$2; shift 2 ;;
    --modes) [ $# -ge 2 ] || usage; modes=$2; shift 2 ;;
    -h|--help) usage ;;
    -*) usage ;;
    *) build=$1; shift ;;
  esac
done
exe="$build/lut_tables"
[ -x "$exe" ] || { echo "no executable $exe (configure with -DDOV_BENCH=ON and build lut_tables)" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for m in $modes; do
  extra=()
  case "$m" in a|b|c) extra=(--check "$check") ;; esac
  echo "== $m" >&2
  "$exe" "$m" "${args[@]}" "${extra[@]}" | tee "$out/$m.txt" >&2
done

# field MODE KEY: the value of KEY on the result line of MODE (empty if none)
field() {
  [ -f "$out/$1.txt" ] || return 0
  grep '^result ' "$out/$1.txt" | tr ' ' '\n' | sed -n "s/^$2=//p"
}

echo
printf '%-9s %-5s %8s %11s %10s %11s %8s %8s %9s\n' mode table scenes "seconds" "scenes/s" \
  "table (s)" solves served "peak MB"
for m in a a-single b c c-single; do
  [ -f "$out/$m.txt" ] || continue
  awk -v m="$m" -v t="$(field "$m" table)" -v n="$(field "$m" scenes)" \
      -v s="$(field "$m" seconds)" -v r="$(field "$m" rate)" -v tn="$(field "$m" table_scenes)" \
      -v sv="$(field "$m" solved)" -v ru="$(field "$m" reused)" -v p="$(field "$m" peak_mb)" \
      'BEGIN { printf "%-9s %-5s %8d %11.2f %10.2f %11.1f %8d %8d %9.1f\n",
               m, toupper(t), n, s, r, tn / r, sv, ru, p }'
done

echo
ra=$(field a rate); rs=$(field a-single rate); rb=$(field b rate); cores=$(field b cores)
rc=$(field c rate); rcs=$(field c-single rate)
[ -n "$ra" ] && [ -n "$rs" ] && awk -v a="$ra" -v s="$rs" \
  'BEGIN { printf "table A, batch / scene by scene, one thread: %.1f x\n", a / s }'
[ -n "$ra" ] && [ -n "$rb" ] && awk -v a="$ra" -v b="$rb" -v c="$cores" -v t="$(field b threads)" \
  'BEGIN { printf "table A, batch on threads=%d / on one thread: %.2f x on %d cores (%.2f x cores)\n",
           t, b / a, c, b / a / c }'
[ -n "$rc" ] && [ -n "$rcs" ] && awk -v c="$rc" -v s="$rcs" \
  'BEGIN { printf "table C, batch / scene by scene: %.3f x (%+.1f %% time)\n", c / s, 100 * (s / c - 1) }'
f=$(field finish finish_ms)
if [ -n "$f" ]; then
  awk -v f="$f" -v n="$(field finish scenes)" -v o="$(field finish one_seconds)" \
    'BEGIN { printf "finishing a scene from a shared solution: %.3f ms (group of %d against its first scene alone, %.1f ms)\n",
             f, n, 1e3 * o }'
fi
if [ -n "$ra" ]; then
  awk -v f="${f:-}" -v n="$(field a scenes)" -v s="$(field a seconds)" -v sv="$(field a solved)" \
      -v single="${rs:-}" '
    BEGIN {
      if (f != "") {
        fin = n * f / 1e3
        printf "table A, %.1f s: finishing %d x %.3f ms = %.1f s (%.1f %%), solving the rest, %.1f s = %d x %.1f ms\n",
               s, n, f, fin, 100 * fin / s, s - fin, sv, 1e3 * (s - fin) / sv
      }
      if (single != "") {
        one = 1 / single
        printf "  by subtraction: (%.1f s - %d solutions x %.1f ms, the mean single run) / %d = %.3f ms per scene\n",
               s, sv, 1e3 * one, n, 1e3 * (s - sv * one) / n
      }
    }'
fi
