#!/usr/bin/env bash
# Compression by two builds of pz_bench, paired: each input compressed by the build before a change
# and by the build after it in turn (ABBA order), as many pairs as asked, on the same machine at
# the same time. Prints the medians of the wall and processor (user + system) seconds of each
# side and the bytes each wrote.
#
#   bash bench/compare_builds.sh <pz_bench before> <pz_bench after> <pairs> <input.pdf>...
set -euo pipefail
[[ $# -ge 4 ]] || { echo "usage: $0 <pz_bench before> <pz_bench after> <pairs> <input.pdf>..." >&2; exit 2; }
before="$1"; after="$2"; pairs="$3"; shift 3
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT

# once <pz_bench> <input>: prints "wall processor" seconds of one compression.
once() {
  local t0 t1
  t0=$EPOCHREALTIME
  /usr/bin/time -f "%U %S" -o "$work/time" "$1" compress "$2" "$work/out.pdf" >/dev/null 2>&1
  t1=$EPOCHREALTIME
  awk -v a="$t0" -v b="$t1" '{ printf "%.3f %.3f\n", b - a, $1 + $2 }' "$work/time"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

printf "%-26s %9s %9s %10s %10s %10s %10s\n" input "before s" "after s" "before cpu" "after cpu" "before B" "after B"
for input in "$@"; do
  : > "$work/b"; : > "$work/a"
  for i in $(seq 1 "$pairs"); do
    if (( i % 2 )); then once "$before" "$input" >> "$work/b"; once "$after" "$input" >> "$work/a"
    else once "$after" "$input" >> "$work/a"; once "$before" "$input" >> "$work/b"; fi
  done
  "$before" compress "$input" "$work/before.pdf"
  "$after" compress "$input" "$work/after.pdf"
  printf "%-26s %9s %9s %10s %10s %10d %10d\n" "$(basename "$input")" \
    "$(cut -d' ' -f1 "$work/b" | median)" "$(cut -d' ' -f1 "$work/a" | median)" \
    "$(cut -d' ' -f2 "$work/b" | median)" "$(cut -d' ' -f2 "$work/a" | median)" \
    "$(stat -c %s "$work/before.pdf")" "$(stat -c %s "$work/after.pdf")"
done
