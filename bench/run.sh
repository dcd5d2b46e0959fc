#!/usr/bin/env bash
# Side-by-side benchmark of our document operations and start-up against peers anyone can
# install: mutool (MuPDF's tools and scripts run by `mutool run`), qpdf and Ghostscript. Builds
# pz_bench, pz_bench_start and pz_bench_hello with the release preset, makes the inputs, then runs
# each of our commands paired with each peer: ours and the peer in turn (ABBA order), as many
# pairs as PZ_BENCH_RUNS (default 7), both pinned to the same processors (PZ_BENCH_CPUS, default
# all), timed with bash's microsecond clock, peak memory from /usr/bin/time. A row prints the
# median of each side, the median of the pairs' time ratios (ours / peer), the median peak
# memory of each side and the bytes the last run of each wrote.
#
#   bash bench/run.sh [work folder]      (default: a fresh temporary folder, removed afterwards)
#   PZ_BENCH_RUNS=5 PZ_BENCH_CPUS=0-3 bash bench/run.sh
#   PZ_BENCH_ONLY='rotate|crop' bash bench/run.sh     (only the rows whose job matches)
#   PZ_BENCH_AGAINST=/other/build/release/bench/pz_bench bash bench/run.sh
#       (each of our rows paired with the same command run by another build's pz_bench instead
#        of the peers: this tree against an earlier commit, built in a worktree of its own)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release --target pz_bench pz_bench_start pz_bench_hello >/dev/null
build="$root/build/release"
bench="$build/bench/pz_bench"
start="$build/pz_bench_start"
hello="$build/pz_bench_hello"
for tool in mutool qpdf gs groff ps2pdf taskset /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/setup.sh" >&2; exit 1; }
done
viewjpeg="$(ls /usr/share/ghostscript/*/lib/viewjpeg.ps 2>/dev/null | head -1)"
[[ -n "$viewjpeg" ]] || { echo "missing Ghostscript's viewjpeg.ps" >&2; exit 1; }

if [[ $# -ge 1 ]]; then
  work="$(mkdir -p "$1" && cd "$1" && pwd)"
else
  work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
fi
in="$work/in"; out="$work/out"
mkdir -p "$in" "$out"
runs="${PZ_BENCH_RUNS:-7}"
cores="$(nproc)"
cpus="${PZ_BENCH_CPUS:-0-$((cores - 1))}"
password="bench-Pa55word"

echo "making inputs in $work ..." >&2
# A book typeset by groff (plain requests: groff-base has no macro packages) and turned into
# PDF by Ghostscript, its fonts embedded.
awk 'BEGIN {
  split("pelzorvin merges splits rotates crops pages documents tools fonts glyphs kerning " \
        "paragraph justified margins columns printer paper invoice signature stamp", w, " ");
  srand(7); print ".ll 6.5i"; print ".ps 11"; print ".vs 13";
  for (p = 0; p < 2400; ++p) {
    if (p % 8 == 0) printf ".sp\n.ft B\nSection %d\n.ft R\n.br\n", p / 8 + 1; else print ".sp 0.5";
    line = ""; for (i = 0; i < 60; ++i) line = line w[int(rand() * 20) + 1] " "; print line
  } }' > "$work/book.tr"
groff -Tps "$work/book.tr" > "$work/book.ps"
ps2pdf -dPDFSETTINGS=/prepress "$work/book.ps" "$in/fonts-book.pdf"
fonts_pages="$(mutool info "$in/fonts-book.pdf" | awk '/^Pages:/ { print $2 }')"
"$bench" make "$in/book.pdf" 200 1
"$bench" make "$in/book500.pdf" 500 2
"$bench" make "$in/book1000.pdf" 1000 3
"$bench" make "$in/book10000.pdf" 10000 4
merge_inputs=()
for i in $(seq 1 20); do
  "$bench" make "$in/part$i.pdf" 100 $((100 + i))
  merge_inputs+=("$in/part$i.pdf")
done
# The 500-page book with every stream stored plainly, for the compressors to work on.
mutool clean -d "$in/book500.pdf" "$in/book500-plain.pdf"
# The same at 1000 and 10,000 pages, for the growth with the page count.
mutool clean -d "$in/book1000.pdf" "$in/book1000-plain.pdf"
mutool clean -d "$in/book10000.pdf" "$in/book10000-plain.pdf"
# Pages with an annotation each whose appearance is one stream for all (or each its own), for
# the growth of compression with the annotations that share an appearance.
for pages in 4000 16000; do
  for appearance in shared own; do
    "$bench" make-annotated "$in/annotated$pages-$appearance.pdf" "$pages" "$appearance"
  done
done
# The 1000-page book and the typeset one encrypted by qpdf, for decryption.
qpdf --encrypt "$password" "$password" 256 -- "$in/book1000.pdf" "$in/book1000-locked.pdf"
qpdf --encrypt "$password" "$password" 256 -- "$in/fonts-book.pdf" "$in/fonts-book-locked.pdf"
# 40 photographs-like pictures: pages of the typeset book drawn by Ghostscript as JPEGs.
mkdir -p "$in/pictures"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=jpeg -r60 -dJPEGQ=80 -dFirstPage=1 -dLastPage=40 \
  -o "$in/pictures/p%03d.jpg" "$in/fonts-book.pdf"
pictures=("$in"/pictures/p*.jpg)
# Ghostscript's way to make a PDF of JPEGs: one page of each picture's size, its bytes kept.
for p in "${pictures[@]}"; do
  echo "($p) << /PageSize 2 index viewJPEGgetsize 2 array astore >> setpagedevice viewJPEG showpage"
done > "$work/pictures.ps"
gs_pictures=(gs -q -dBATCH -dNOPAUSE -dSAFER "--permit-file-read=$in/pictures/" -sDEVICE=pdfwrite)
# The pictures' PDF as Ghostscript writes it, for image export.
"${gs_pictures[@]}" -o "$in/pictures.pdf" "$viewjpeg" "$work/pictures.ps"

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

# once <output> <command...>: prints "seconds kilobytes" of one run, output removed first and
# what earlier runs left unwritten written to the disk (untimed), so a run that syncs its output
# never waits for the writes of the run before.
once() {
  local target="$1"; shift
  rm -rf "$target"; mkdir -p "$(dirname "$target")"
  [[ "$target" == */ ]] && mkdir -p "$target"
  sync
  local stats t0 t1
  stats="$(mktemp)"
  t0=$EPOCHREALTIME
  /usr/bin/time -f "%M" -o "$stats" taskset -c "$cpus" "$@" >/dev/null 2>&1 || { echo "FAILED: $*" >&2; rm -f "$stats"; return 1; }
  t1=$EPOCHREALTIME
  echo "$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }') $(tail -1 "$stats")"
  rm -f "$stats"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# pair <job> <peer name> <our output> <peer output> <our command> -- <peer command>
pair() {
  local job="$1" peer="$2" ours_out="$3" peer_out="$4"; shift 4
  [[ -z "${PZ_BENCH_ONLY:-}" || "$job" =~ $PZ_BENCH_ONLY ]] || return 0
  local ours=() theirs=() seen=0 arg
  for arg in "$@"; do
    if [[ $seen -eq 0 && "$arg" == "--" ]]; then seen=1; continue; fi
    if [[ $seen -eq 0 ]]; then ours+=("$arg"); else theirs+=("$arg"); fi
  done
  if [[ -n "${PZ_BENCH_AGAINST:-}" ]]; then
    # The other build runs our command, once a job, writing where the peer would.
    [[ "${ours[0]}" == "$bench" && "$against_done" != *"|$job|"* ]] || return 0
    against_done+="|$job|"
    peer="other build"
    theirs=("$PZ_BENCH_AGAINST")
    for arg in "${ours[@]:1}"; do theirs+=("${arg/#${ours_out%/}/${peer_out%/}}"); done
  fi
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
  local bytes_a=0 bytes_b=0
  [[ -e "$ours_out" ]] && bytes_a="$(du -sb "$ours_out" | cut -f1)"
  [[ -e "$peer_out" ]] && bytes_b="$(du -sb "$peer_out" | cut -f1)"
  printf "%-24s %-28s %8.3f %8.3f %7.2f %8.1f %8.1f %11d %11d\n" "$job" "$peer" \
    "$(cut -d' ' -f1 "$work/a" | median)" "$(cut -d' ' -f1 "$work/b" | median)" "$(median < "$work/r")" \
    "$(cut -d' ' -f2 "$work/a" | median | awk '{ print $1 / 1024 }')" \
    "$(cut -d' ' -f2 "$work/b" | median | awk '{ print $1 / 1024 }')" "$bytes_a" "$bytes_b"
}

split_rule="100,200,300,400,500,600,700,800,900"
against_done=""
crop=(100 100 300 400)

echo
[[ -z "${PZ_BENCH_AGAINST:-}" ]] || echo "against: $PZ_BENCH_AGAINST (the peer column is that build running our command)"
echo "machine: $cores cores, $(awk '/MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo), $(uname -sr), load $(cut -d' ' -f1-3 /proc/loadavg); $runs pairs a row, both sides on processors $cpus"
echo "inputs: fonts-book.pdf $fonts_pages pages typeset by groff, fonts embedded by Ghostscript; book*.pdf generated (Helvetica text, shared pictures); 20 parts of 100 pages; 40 JPEGs drawn by Ghostscript"
echo
printf "%-24s %-28s %8s %8s %7s %8s %8s %11s %11s\n" job peer "ours s" "peer s" "ratio" "ours MB" "peer MB" "ours B" "peer B"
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
# Rotate and crop redraw every page; the like peer is the same redraw as a mutool script, the
# unlike peers only set /Rotate or /CropBox and copy the content.
pair "rotate 500 (redrawn)" "mutool run: same redraw" "$out/ro-ours.pdf" "$out/ro-peer.pdf" \
  "$bench" rotate "$in/book500.pdf" "$out/ro-ours.pdf" 1 -- \
  mutool run "$root/bench/redraw_pages.js" rotate "$in/book500.pdf" "$out/ro-peer.pdf" 1
pair "rotate 500 (redrawn)" "qpdf --rotate (sets /Rotate)" "$out/ro-ours.pdf" "$out/ro-peer.pdf" \
  "$bench" rotate "$in/book500.pdf" "$out/ro-ours.pdf" 1 -- \
  qpdf --rotate=+90 "$in/book500.pdf" "$out/ro-peer.pdf"
pair "crop 500 (redrawn)" "mutool run: same redraw" "$out/c-ours.pdf" "$out/c-peer.pdf" \
  "$bench" crop "$in/book500.pdf" "$out/c-ours.pdf" "${crop[@]}" -- \
  mutool run "$root/bench/redraw_pages.js" crop "$in/book500.pdf" "$out/c-peer.pdf" "${crop[@]}"
pair "crop 500 (redrawn)" "mutool run: sets /CropBox" "$out/c-ours.pdf" "$out/c-peer.pdf" \
  "$bench" crop "$in/book500.pdf" "$out/c-ours.pdf" "${crop[@]}" -- \
  mutool run "$root/bench/set_crop_box.js" "$in/book500.pdf" "$out/c-peer.pdf" "${crop[@]}"
pair "2x2 per sheet 1000" "mutool draw -F pdf" "$out/n-ours.pdf" "$out/n-peer.pdf" \
  "$bench" nup "$out/n-ours.pdf" 2 2 "$in/book1000.pdf" -- \
  mutool draw -q -F pdf -o "$out/n-peer.pdf" "$in/book1000.pdf"
pair "2x2 per sheet 10000" "mutool draw -F pdf" "$out/n-ours.pdf" "$out/n-peer.pdf" \
  "$bench" nup "$out/n-ours.pdf" 2 2 "$in/book10000.pdf" -- \
  mutool draw -q -F pdf -o "$out/n-peer.pdf" "$in/book10000.pdf"
pair "compress 500 plain" "qpdf --recompress-flate" "$out/z-ours.pdf" "$out/z-peer.pdf" \
  "$bench" compress "$in/book500-plain.pdf" "$out/z-ours.pdf" -- \
  qpdf --compress-streams=y --recompress-flate --compression-level=9 --object-streams=generate \
    "$in/book500-plain.pdf" "$out/z-peer.pdf"
# Rows at 1000 and 10,000 pages: work that grows faster than the pages shows in their ratio.
for pages in 1000 10000; do
  pair "compress $pages plain" "qpdf --recompress-flate" "$out/z-ours.pdf" "$out/z-peer.pdf" \
    "$bench" compress "$in/book$pages-plain.pdf" "$out/z-ours.pdf" -- \
    qpdf --compress-streams=y --recompress-flate --compression-level=9 --object-streams=generate \
      "$in/book$pages-plain.pdf" "$out/z-peer.pdf"
done
# Annotations that share one appearance against annotations with their own: cleaning an
# appearance once per annotation that names it grew in the square of the pages.
for pages in 4000 16000; do
  for appearance in shared own; do
    pair "compress $pages $appearance ap" "qpdf --recompress-flate" "$out/z-ours.pdf" "$out/z-peer.pdf" \
      "$bench" compress "$in/annotated$pages-$appearance.pdf" "$out/z-ours.pdf" -- \
      qpdf --compress-streams=y --recompress-flate --compression-level=9 --object-streams=generate \
        "$in/annotated$pages-$appearance.pdf" "$out/z-peer.pdf"
  done
done
pair "compress 500 plain" "gs pdfwrite /ebook" "$out/z-ours.pdf" "$out/z-peer.pdf" \
  "$bench" compress "$in/book500-plain.pdf" "$out/z-ours.pdf" -- \
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -dPDFSETTINGS=/ebook \
    -o "$out/z-peer.pdf" "$in/book500-plain.pdf"
pair "encrypt 1000" "qpdf --encrypt 256" "$out/e-ours.pdf" "$out/e-peer.pdf" \
  "$bench" encrypt "$in/book1000.pdf" "$out/e-ours.pdf" "$password" -- \
  qpdf --encrypt "$password" "$password" 256 -- "$in/book1000.pdf" "$out/e-peer.pdf"
pair "decrypt 1000" "qpdf --decrypt" "$out/d-ours.pdf" "$out/d-peer.pdf" \
  "$bench" decrypt "$in/book1000-locked.pdf" "$out/d-ours.pdf" "$password" -- \
  qpdf --password="$password" --decrypt "$in/book1000-locked.pdf" "$out/d-peer.pdf"
pair "images to PDF (40 JPEG)" "gs pdfwrite viewjpeg" "$out/i-ours.pdf" "$out/i-peer.pdf" \
  "$bench" images "$out/i-ours.pdf" "${pictures[@]}" -- \
  "${gs_pictures[@]}" -o "$out/i-peer.pdf" "$viewjpeg" "$work/pictures.ps"
pair "image export (40)" "mutool extract" "$out/x-ours/" "$out/x-peer/" \
  "$bench" export-images "$in/pictures.pdf" "$out/x-ours" -- \
  env -C "$out/x-peer" mutool extract "$in/pictures.pdf"
pair "page numbers 1000" "mutool run: stamping script" "$out/p-ours.pdf" "$out/p-peer.pdf" \
  "$bench" page-numbers "$in/book1000.pdf" "$out/p-ours.pdf" -- \
  mutool run "$root/bench/stamp_page_numbers.js" "$in/book1000.pdf" "$out/p-peer.pdf"
pair "page numbers 10000" "mutool run: stamping script" "$out/p-ours.pdf" "$out/p-peer.pdf" \
  "$bench" page-numbers "$in/book10000.pdf" "$out/p-ours.pdf" -- \
  mutool run "$root/bench/stamp_page_numbers.js" "$in/book10000.pdf" "$out/p-peer.pdf"
# The saving operations on the book typeset by groff and made into PDF by Ghostscript (fonts
# embedded, content as another tool writes it), against the same peers.
typeset="$in/fonts-book.pdf"
typeset_quarter=$(( fonts_pages / 4 ))
pair "merge typeset x2" "qpdf --empty --pages" "$out/m-ours.pdf" "$out/m-peer.pdf" \
  "$bench" merge "$out/m-ours.pdf" "$typeset" "$typeset" -- \
  qpdf --empty --pages "$typeset" "$typeset" -- "$out/m-peer.pdf"
pair "split typeset into 4" "qpdf --split-pages" "$out/s-ours/" "$out/s-peer/" \
  "$bench" split "$typeset" "$out/s-ours" "$typeset_quarter,$((2 * typeset_quarter)),$((3 * typeset_quarter))" -- \
  qpdf --split-pages="$typeset_quarter" "$typeset" "$out/s-peer/part.pdf"
pair "rotate typeset" "mutool run: same redraw" "$out/ro-ours.pdf" "$out/ro-peer.pdf" \
  "$bench" rotate "$typeset" "$out/ro-ours.pdf" 1 -- \
  mutool run "$root/bench/redraw_pages.js" rotate "$typeset" "$out/ro-peer.pdf" 1
pair "crop typeset" "mutool run: same redraw" "$out/c-ours.pdf" "$out/c-peer.pdf" \
  "$bench" crop "$typeset" "$out/c-ours.pdf" "${crop[@]}" -- \
  mutool run "$root/bench/redraw_pages.js" crop "$typeset" "$out/c-peer.pdf" "${crop[@]}"
pair "2x2 per sheet typeset" "mutool draw -F pdf" "$out/n-ours.pdf" "$out/n-peer.pdf" \
  "$bench" nup "$out/n-ours.pdf" 2 2 "$typeset" -- \
  mutool draw -q -F pdf -o "$out/n-peer.pdf" "$typeset"
pair "compress typeset" "qpdf --recompress-flate" "$out/z-ours.pdf" "$out/z-peer.pdf" \
  "$bench" compress "$typeset" "$out/z-ours.pdf" -- \
  qpdf --compress-streams=y --recompress-flate --compression-level=9 --object-streams=generate \
    "$typeset" "$out/z-peer.pdf"
pair "encrypt typeset" "qpdf --encrypt 256" "$out/e-ours.pdf" "$out/e-peer.pdf" \
  "$bench" encrypt "$typeset" "$out/e-ours.pdf" "$password" -- \
  qpdf --encrypt "$password" "$password" 256 -- "$typeset" "$out/e-peer.pdf"
pair "decrypt typeset" "qpdf --decrypt" "$out/d-ours.pdf" "$out/d-peer.pdf" \
  "$bench" decrypt "$in/fonts-book-locked.pdf" "$out/d-ours.pdf" "$password" -- \
  qpdf --password="$password" --decrypt "$in/fonts-book-locked.pdf" "$out/d-peer.pdf"
pair "page numbers typeset" "mutool run: stamping script" "$out/p-ours.pdf" "$out/p-peer.pdf" \
  "$bench" page-numbers "$typeset" "$out/p-ours.pdf" -- \
  mutool run "$root/bench/stamp_page_numbers.js" "$typeset" "$out/p-peer.pdf"
# The written-file check's reading of the page tree beside the save it guards, inside one process
# (pz_bench tree-check prints the save, the tree check on a fresh copy, the same with the objects
# read, the whole written-file check): it must stay small against the save.
if [[ -z "${PZ_BENCH_ONLY:-}" || "tree check 10000" =~ $PZ_BENCH_ONLY ]]; then
  : > "$work/tc"
  for i in $(seq 1 "$runs"); do taskset -c "$cpus" "$bench" tree-check "$in/book10000.pdf" >> "$work/tc"; done
  for row in "2 tree check 10000" "3 tree check, objects read" "4 whole written-file check"; do
    column="${row%% *}"
    printf "%-24s %-28s %8.3f %8.3f %7.2f\n" "${row#* }" "the save it guards" \
      "$(cut -d' ' -f"$column" "$work/tc" | median)" "$(cut -d' ' -f1 "$work/tc" | median)" \
      "$(awk -v c="$column" '{ print $c / $1 }' "$work/tc" | median)"
  done
fi
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config"
pair "start to first paint" "Qt hello world" "$work/none-a" "$work/none-b" \
  "$start" -- "$hello"
echo
echo "(ratio: median of the pairs' time ratios, ours / peer; MB: median peak resident memory;"
echo " B: bytes written by the last run)"
