#!/usr/bin/env bash
# Times whole runs of the example decks: wall time and peak memory of each,
# from GNU time (Debian package "time"). Usage: bench/run_examples.sh [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
dov="$PWD/$build/dov"
[ -x "$dov" ] || { echo "no executable $dov (build first)" >&2; exit 1; }
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf '%-50s %10s %12s\n' deck "wall (s)" "peak (MB)"
for deck in examples/*.deck; do
  ( cd "$scratch" && /usr/bin/time -f '%e %M' -o "$scratch/time.txt" "$dov" < "$OLDPWD/$deck" > /dev/null 2>&1 ) || true
  read -r wall kb < "$scratch/time.txt"
  printf '%-50s %10s %12.1f\n' "$(basename "$deck")" "$wall" "$(echo "$kb / 1024" | bc -l)"
done
