#!/usr/bin/env bash
# Builds the libFuzzer targets (in the asan preset's build: clang, ASan + UBSan) and runs each one
# for a bounded time on its seed corpus. Any finding (crash, leak, sanitizer report, hang, memory
# blow-up) fails the run; the input that found it is left in build/fuzz/findings/<target>/.
#
#   bash scripts/fuzz.sh [seconds per target]      (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
seconds="${1:-60}"

[[ -f build/asan/CMakeCache.txt ]] || cmake --preset asan >/dev/null
cmake --build --preset fuzz

# tests/data holds the damaged-PDF corpus (tests/data/malformed); libFuzzer reads seed folders
# with their subfolders.
pdf_seeds=("$root/tests/data")

# Files the targets write go to memory when it can be had (the settings target saves on every
# input, and a disk would make it crawl), in a folder removed at the end.
scratch_base="$root/build/fuzz"
mkdir -p "$scratch_base"
if [[ -w /dev/shm ]]; then scratch_base=/dev/shm; fi
TMPDIR="$(mktemp -d -p "$scratch_base" pz-fuzz.XXXXXX)"
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT

work="$root/build/fuzz/runs"
findings="$root/build/fuzz/findings"
rm -rf "$work"
mkdir -p "$work" "$findings"

# Seconds one input may take before it counts as a hang. The operations target runs seven
# operations on each input, and each may decode up to a page's content budget (256 MB) in the
# sanitized, coverage-counting build: some 50 s for one input that stays within the budgets.
declare -A timeouts=([fuzz_pdf_operations]=300)

# run <target> <seed folder...>: new inputs go to a scratch corpus, the seeds are only read. Each
# target gets the whole time on a core of its own; as many run side by side as there are cores.
run() {
  local target="$1"; shift
  mkdir -p "$work/$target" "$findings/$target"
  local start=$SECONDS status=0
  "$root/build/asan/fuzz/$target" -max_total_time="$seconds" -timeout="${timeouts[$target]:-30}" -rss_limit_mb=2560 \
    -print_final_stats=1 -artifact_prefix="$findings/$target/" \
    "$work/$target" "$@" >"$work/$target.log" 2>&1 || status=$?
  local runs; runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$target.log" | grep -o '[0-9]*$' || true)"
  echo "fuzz: $target ran $((SECONDS - start))s, ${runs:-?} inputs, exit $status" >&2
  if [[ $status -ne 0 ]]; then
    tail -n 60 "$work/$target.log" >&2
    touch "$work/$target.failed"
  fi
}

slots="$(nproc)"
start() {
  while [[ "$(jobs -rp | wc -l)" -ge "$slots" ]]; do wait -n || true; done
  echo "fuzz: $1 for ${seconds}s" >&2
  run "$@" &
}

start fuzz_split_rule "$root/fuzz/seeds/split_rule"
start fuzz_settings "$root/fuzz/seeds/settings"
start fuzz_account_answers "$root/fuzz/seeds/account_answers"
start fuzz_pdf "${pdf_seeds[@]}"
start fuzz_pdf_operations "$root/fuzz/seeds/pdf_operations"
wait

failed=()
for marker in "$work"/*.failed; do
  [[ -e "$marker" ]] && failed+=("$(basename "$marker" .failed)")
done
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz: findings in ${failed[*]} (inputs in $findings)" >&2
  exit 1
fi
