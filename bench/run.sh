#!/usr/bin/env bash
# Side-by-side benchmark of our document operations against mutool (MuPDF's tools) and qpdf on
# generated inputs. Builds pz_bench with the release preset, then prints one table: wall time,
# peak resident memory and output size of each run, and our figures as ratios to each peer.
#
#   bash bench/run.sh [work folder]      (default: a fresh temporary folder, removed afterwards)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/bench"
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target pz_bench >/dev/null
bench="$build/bench/pz_bench"

if [[ $# -ge 1 ]]; then
  work="$1"; mkdir -p "$work"
else
  work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
fi
in="$work/in"; out="$work/out"
mkdir -p "$in" "$out"

echo "generating inputs in $work ..." >&2
"$bench" make "$in/book.pdf" 200 1
merge_inputs=()
for i in $(seq 1 20); do
  "$bench" make "$in/part$i.pdf" 50 $((100 + i))
  merge_inputs+=("$in/part$i.pdf")
done

cat > "$work/rotate.js" <<'JS'
var doc = new PDFDocument(scriptArgs[0]);
for (var i = 0, n = doc.countPages(); i < n; ++i) doc.findPage(i).put("Rotate", 90);
doc.save(scriptArgs[1], "");
JS
cat > "$work/crop.js" <<'JS'
var doc = new PDFDocument(scriptArgs[0]);
for (var i = 0, n = doc.countPages(); i < n; ++i) doc.findPage(i).put("CropBox", [100, 442, 300, 742]);
doc.save(scriptArgs[1], "");
JS

runs="${PZ_BENCH_RUNS:-5}"

# measure <name> <output path> <command...>: prints "name seconds kilobytes bytes", the best
# time and the smallest peak of $runs runs (a shared machine only ever adds to either).
measure() {
  local name="$1" target="$2"; shift 2
  local stats; stats="$(mktemp)"
  local best_time="" best_mem="" run
  for run in $(seq 1 "$runs"); do
    rm -rf "$target"
    [[ "$name" == render* ]] && mkdir -p "$target"
    /usr/bin/time -f "%e %M" -o "$stats" "$@" >/dev/null 2>&1 || { echo "$name FAILED" >&2; rm -f "$stats"; return; }
    read -r t m < "$stats"
    if [[ -z "$best_time" ]] || awk "BEGIN { exit !($t < $best_time) }"; then best_time="$t"; fi
    if [[ -z "$best_mem" || "$m" -lt "$best_mem" ]]; then best_mem="$m"; fi
  done
  local bytes; bytes="$(du -sb "$target" | cut -f1)"
  echo "$name $best_time $best_mem $bytes"
  rm -f "$stats"
}

# Peak memory of a program doing nothing: the libraries it maps, before any document.
idle() {
  local stats; stats="$(mktemp)"
  /usr/bin/time -f "%M" -o "$stats" "$@" >/dev/null 2>&1 || true
  tail -1 "$stats"
  rm -f "$stats"
}

results="$work/results.txt"
{
  measure "render:ours" "$out/render-ours" "$bench" render "$in/book.pdf" "$out/render-ours"
  measure "render:mutool-draw" "$out/render-mutool" mutool draw -q -r 72 -o "$out/render-mutool/%d.png" "$in/book.pdf"
  measure "merge:ours" "$out/merge-ours.pdf" "$bench" merge "$out/merge-ours.pdf" "${merge_inputs[@]}"
  measure "merge:mutool-merge" "$out/merge-mutool.pdf" mutool merge -o "$out/merge-mutool.pdf" "${merge_inputs[@]}"
  measure "merge:qpdf" "$out/merge-qpdf.pdf" qpdf --empty --pages "${merge_inputs[@]}" -- "$out/merge-qpdf.pdf"
  measure "rotate:ours" "$out/rotate-ours.pdf" "$bench" rotate "$in/book.pdf" "$out/rotate-ours.pdf" 1
  measure "rotate:qpdf" "$out/rotate-qpdf.pdf" qpdf --rotate=+90 "$in/book.pdf" "$out/rotate-qpdf.pdf"
  measure "rotate:mutool-run" "$out/rotate-mutool.pdf" mutool run "$work/rotate.js" "$in/book.pdf" "$out/rotate-mutool.pdf"
  measure "rotate:mutool-convert" "$out/redraw-mutool.pdf" mutool convert -o "$out/redraw-mutool.pdf" "$in/book.pdf"
  measure "rotate:mutool-convert-gc" "$out/redraw-mutool.pdf" mutool convert -O compress,garbage=4 -o "$out/redraw-mutool.pdf" "$in/book.pdf"
  measure "crop:ours" "$out/crop-ours.pdf" "$bench" crop "$in/book.pdf" "$out/crop-ours.pdf" 100 100 300 400
  measure "crop:mutool-run" "$out/crop-mutool.pdf" mutool run "$work/crop.js" "$in/book.pdf" "$out/crop-mutool.pdf"
  measure "crop:mutool-convert" "$out/redraw-mutool.pdf" mutool convert -o "$out/redraw-mutool.pdf" "$in/book.pdf"
  measure "crop:mutool-convert-gc" "$out/redraw-mutool.pdf" mutool convert -O compress,garbage=4 -o "$out/redraw-mutool.pdf" "$in/book.pdf"
} > "$results"

idle_ours="$(idle "$bench")"; idle_mutool="$(idle mutool)"; idle_qpdf="$(idle qpdf --version)"
echo
echo "idle peak memory (KB): pz_bench $idle_ours, mutool $idle_mutool, qpdf $idle_qpdf"
echo "input: book.pdf $(du -b "$in/book.pdf" | cut -f1) bytes (200 pages); 20 parts of 50 pages, $(du -cb "$in"/part*.pdf | tail -1 | cut -f1) bytes"
echo
awk -v idle_ours="$idle_ours" -v idle_mutool="$idle_mutool" -v idle_qpdf="$idle_qpdf" '
  function idle(tool) { return (tool == "ours" ? idle_ours : tool ~ /^qpdf/ ? idle_qpdf : idle_mutool) / 1024 }
  { split($1, key, ":"); op = key[1]; tool = key[2];
    time[op, tool] = $2; mem[op, tool] = $3 / 1024; size[op, tool] = $4;
    if (tool == "ours") order[++n] = op; else peers[op] = peers[op] " " tool }
  END {
    printf "%-7s %-18s %7s %8s %8s %10s | %7s %8s %9s %7s\n", "job", "tool", "time s", "peak MB", "-idle MB", "output B", "time x", "memory x", "-idle x", "size x"
    for (i = 1; i <= n; ++i) {
      op = order[i]
      printf "%-7s %-18s %7.2f %8.1f %8.1f %10d |\n", op, "ours", time[op, "ours"], mem[op, "ours"], mem[op, "ours"] - idle("ours"), size[op, "ours"]
      m = split(peers[op], list, " ")
      for (j = 1; j <= m; ++j) {
        t = list[j]
        printf "%-7s %-18s %7.2f %8.1f %8.1f %10d | %7.2f %8.2f %9.2f %7.2f\n", op, t, time[op, t], mem[op, t], mem[op, t] - idle(t), size[op, t],
          (time[op, t] > 0 ? time[op, "ours"] / time[op, t] : 0), mem[op, "ours"] / mem[op, t],
          (mem[op, "ours"] - idle("ours")) / (mem[op, t] - idle(t)), size[op, "ours"] / size[op, t]
      }
    }
    print "(x = ours divided by that peer; below 1 means ours is faster, smaller or leaner;"
    print " time is the best and memory the smallest peak of '"$runs"' runs; -idle: peak minus"
    print " the program'"'"'s own peak when it does nothing)"
  }' "$results"
