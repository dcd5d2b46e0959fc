#!/usr/bin/env bash
# The resource password must not appear in any command the build runs (every user can read a
# running command line). Usage: password_off_command_line_test.sh <build folder>
set -euo pipefail
build="$1"
password_file="$build/resource-password.txt"
[ -s "$password_file" ] || { echo "FAIL: no $password_file" >&2; exit 1; }
# The build's command files: build.ninja for Ninja, build.make and Makefile for Make.
if grep -rqsF -f "$password_file" --include=build.ninja --include='*.ninja' --include=build.make \
    --include=Makefile "$build"; then
  echo "FAIL: the resource password is on a build command line" >&2
  exit 1
fi
echo ok
