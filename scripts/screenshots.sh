#!/usr/bin/env bash
# Regenerates every window picture under docs/: builds the UI tests and runs the tests labelled
# "screenshot" (every test named Screenshot...) on a virtual X display. Extra arguments go to
# ctest, e.g. scripts/screenshots.sh -R Split
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build --preset asan --target ui_tests
xvfb-run -a -s "-screen 0 1280x900x24" ctest --preset screenshots "$@"
