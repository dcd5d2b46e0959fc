#!/usr/bin/env bash
# Sets up a new machine, builds the program and the account-service stand-in, starts the
# stand-in (it ends with the program) and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release
cmake --build --preset release --target pelzorvin pz-account-service
# The stand-in watches this shell's process, which becomes the program below (exec).
bash scripts/start-service.sh build/release $$
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set): running under xvfb-run."
  exec xvfb-run -a build/release/pelzorvin "$@"
fi
exec build/release/pelzorvin "$@"
