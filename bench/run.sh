#!/usr/bin/env bash
# Side-by-side benchmark of our document operations and start-up against mutool (MuPDF's tools)
# and qpdf. Builds pz_bench and pz_bench_start with the release preset, makes the inputs, then
# runs each of our commands paired with each peer: ours and the peer in turn (ABBA order), as
# many pairs as PZ_BENCH_RUNS (default 7), timed with bash's microsecond clock, peak memory from
# /usr/bin/time. Prints medians of both and the median of the pairs' ratios.
#
#   bash bench/run.sh [work folder]      (default: a fresh temporary folder, removed afterwards)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/bench"
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target pz_bench pz_bench_start >/dev/null
bench="$build/bench/pz_bench"
start="$build/pz_bench_start"
for tool in mutool qpdf groff ps2pdf; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/setup.sh" >&2; exit 1; }
done

if [[ $# -ge 1 ]]; then
  work="$1"; mkdir -p "$work"
else
  work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
fi
in="$work/in"; out="$work/out"
mkdir -p "$in" "$out"
runs="${PZ_BENCH_RUNS:-7}"
cores="$(nproc)"

echo "making inputs in $work ..." >&2
# A 300-page book typeset by groff and turned into PDF by Ghostscript, its fonts embedded.
awk 'BEGIN {
  split("pelzorvin merges splits rotates crops pages documents tools fonts glyphs kerning " \
        "paragraph justified margins columns printer paper invoice signature stamp", w, " ");
  srand(7); print ".ll 6.5i"; print ".ps 11";
  for (p = 0; p < 2400; ++p) {
    if (p % 8 == 0) printf ".SH\nSection %d\n.PP\n", p / 8 + 1; else print ".PP";
    line = ""; for (i = 0; i < 60; ++i) line = line w[int(rand() * 20) + 1] " "; print line
  } }' > "$work/book.ms"
groff -ms -Tps "$work/book.ms" > "$work/book.ps" 2>/dev/null
ps2pdf -dPDFSETTINGS=/prepress "$work/book.ps" "$in/fonts-book.pdf"
fonts_pages="$(mutool info "$in/fonts-book.pdf" | awk '/^Pages:/ { print $2 }')"
"$bench" make "$in/book.pdf" 200 1
"$bench" make "$in/book500.pdf" 500 2
"$bench" make "$in/book1000.pdf" 1000 3
merge_inputs=()
for i in $(seq 1 20); do
  "$bench" make "$in/part$i.pdf" 100 $((100 + i))
  merge_inputs+=("$in/part$i.pdf")
done

# Eight mutool processes, each drawing a run of the book's pages.
cat > "$work/mutool-parallel.sh" <<SH
#!/usr/bin/env bash
pages=\$1; shift; per=\$(( (pages + $cores - 1) / $cores ))
for ((first = 1; first <= pages; first += per)); do
  last=\$(( first + per - 1 < pages ? first + per - 1 : pages ))
  mutool draw -q "\$@" \$first-\$last &
done
wait
SH
chmod +x "$work/mutool-parallel.sh"

# once <output> <command...>: prints "seconds kilobytes" of one run, output removed first.
once() {
  local target="$1"; shift
  rm -rf "$target"; mkdir -p "$(dirname "$target")"
  [[ "$target" == */ ]] && mkdir -p "$target"
  local stats t0 t1
  stats="$(mktemp)"
  t0=$EPOCHREALTIME
  /usr/bin/time -f "%M" -o "$stats" "$@" >/dev/null 2>&1 || { echo "FAILED: $*" >&2; rm -f "$stats"; return 1; }
  t1=$EPOCHREALTIME
  echo "$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }') $(tail -1 "$stats")"
  rm -f "$stats"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# pair <job> <peer name> <our output> <peer output> <our command> -- <peer command>
pair() {
  local job="$1" peer="$2" ours_out="$3" peer_out="$4"; shift 4
  local ours=() theirs=() seen=0 arg
  for arg in "$@"; do
    if [[ $seen -eq 0 && "$arg" == "--" ]]; then seen=1; continue; fi
    if [[ $seen -eq 0 ]]; then ours+=("$arg"); else theirs+=("$arg"); fi
  done
  once "$ours_out" "${ours[@]}" >/dev/null; once "$peer_out" "${theirs[@]}" >/dev/null  # warm-up
  local a b i ta tb
  : > "$work/a"; : > "$work/b"; : > "$work/r"
  for i in $(seq 1 "$runs"); do
    if (( i % 2 )); then a="$(once "$ours_out" "${ours[@]}")"; b="$(once "$peer_out" "${theirs[@]}")"
    else b="$(once "$peer_out" "${theirs[@]}")"; a="$(once "$ours_out" "${ours[@]}")"; fi
    echo "$a" >> "$work/a"; echo "$b" >> "$work/b"
    ta="${a% *}"; tb="${b% *}"
    awk -v a="$ta" -v b="$tb" 'BEGIN { printf "%.4f\n", a / b }' >> "$work/r"
  done
  local bytes_a bytes_b
  bytes_a="$(du -sb "$ours_out" | cut -f1)"; bytes_b="$(du -sb "$peer_out" | cut -f1)"
  printf "%-22s %-22s %8.3f %8.3f %7.2f %8.1f %8.1f %11d %11d\n" "$job" "$peer" \
    "$(cut -d' ' -f1 "$work/a" | median)" "$(cut -d' ' -f1 "$work/b" | median)" "$(median < "$work/r")" \
    "$(cut -d' ' -f2 "$work/a" | median | awk '{ print $1 / 1024 }')" \
    "$(cut -d' ' -f2 "$work/b" | median | awk '{ print $1 / 1024 }')" "$bytes_a" "$bytes_b"
}

# solo <job> <output> <command...>: our figures alone, for jobs without a peer.
solo() {
  local job="$1" target="$2"; shift 2
  once "$target" "$@" >/dev/null
  : > "$work/a"
  for i in $(seq 1 "$runs"); do once "$target" "$@" >> "$work/a"; done
  printf "%-22s %-22s %8.3f %8s %7s %8.1f\n" "$job" "-" "$(cut -d' ' -f1 "$work/a" | median)" "-" "-" \
    "$(cut -d' ' -f2 "$work/a" | median | awk '{ print $1 / 1024 }')"
}

redraw_options=(-O compress,garbage=4)
split_rule="100,200,300,400,500,600,700,800,900"

echo
echo "machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo), $(uname -sr); $runs pairs a row"
echo "inputs: fonts-book.pdf $fonts_pages pages typeset by groff, fonts embedded by Ghostscript; book*.pdf generated (Helvetica text, shared pictures); 20 parts of 100 pages"
echo
printf "%-22s %-22s %8s %8s %7s %8s %8s %11s %11s\n" job peer "ours s" "peer s" "ratio" "ours MB" "peer MB" "ours B" "peer B"
pair "thumbs fonts-book" "mutool draw" "$out/t-ours/" "$out/t-peer/" \
  "$bench" render "$in/fonts-book.pdf" "$out/t-ours" 800 800 -- \
  mutool draw -q -w 800 -h 800 -o "$out/t-peer/%d.png" "$in/fonts-book.pdf"
pair "thumbs fonts-book" "mutool draw x$cores" "$out/t-ours/" "$out/t-peer/" \
  "$bench" render "$in/fonts-book.pdf" "$out/t-ours" 800 800 -- \
  "$work/mutool-parallel.sh" "$fonts_pages" -w 800 -h 800 -o "$out/t-peer/%d.png" "$in/fonts-book.pdf"
pair "thumbs book" "mutool draw" "$out/t-ours/" "$out/t-peer/" \
  "$bench" render "$in/book.pdf" "$out/t-ours" 800 800 -- \
  mutool draw -q -w 800 -h 800 -o "$out/t-peer/%d.png" "$in/book.pdf"
pair "pages book 72 dpi" "mutool draw" "$out/r-ours/" "$out/r-peer/" \
  "$bench" render "$in/book.pdf" "$out/r-ours" -- \
  mutool draw -q -r 72 -o "$out/r-peer/%d.png" "$in/book.pdf"
pair "merge 2000 pages" "mutool merge" "$out/m-ours.pdf" "$out/m-peer.pdf" \
  "$bench" merge "$out/m-ours.pdf" "${merge_inputs[@]}" -- \
  mutool merge -o "$out/m-peer.pdf" "${merge_inputs[@]}"
pair "merge 2000 pages" "qpdf --empty --pages" "$out/m-ours.pdf" "$out/m-peer.pdf" \
  "$bench" merge "$out/m-ours.pdf" "${merge_inputs[@]}" -- \
  qpdf --empty --pages "${merge_inputs[@]}" -- "$out/m-peer.pdf"
pair "split 1000 into 10" "qpdf --split-pages" "$out/s-ours/" "$out/s-peer/" \
  "$bench" split "$in/book1000.pdf" "$out/s-ours" "$split_rule" -- \
  qpdf --split-pages=100 "$in/book1000.pdf" "$out/s-peer/part.pdf"
pair "rotate 500 (redrawn)" "mutool convert" "$out/ro-ours.pdf" "$out/ro-peer.pdf" \
  "$bench" rotate "$in/book500.pdf" "$out/ro-ours.pdf" 1 -- \
  mutool convert "${redraw_options[@]}" -o "$out/ro-peer.pdf" "$in/book500.pdf"
pair "crop 500 (redrawn)" "mutool convert" "$out/c-ours.pdf" "$out/c-peer.pdf" \
  "$bench" crop "$in/book500.pdf" "$out/c-ours.pdf" 100 100 300 400 -- \
  mutool convert "${redraw_options[@]}" -o "$out/c-peer.pdf" "$in/book500.pdf"
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config"
solo "start to first paint" "$work/none" "$start"
echo
echo "(ratio: median of the pairs' time ratios, ours / peer; MB: median peak resident memory;"
echo " B: bytes written by the last run)"
