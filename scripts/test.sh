#!/usr/bin/env bash
# Sets up a new machine, builds the sanitizer build, runs every test, then fuzzes.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset asan
cmake --build --preset asan
ctest --preset asan -j "$(nproc)"
# Then every fuzz target for about a minute; a finding fails the run.
bash scripts/fuzz.sh 60
