#!/usr/bin/env bash
# Sets up a new machine, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release
cmake --build --preset release --target pelzorvin
exec build/release/pelzorvin "$@"
