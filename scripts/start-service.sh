#!/usr/bin/env bash
# Starts the account-service stand-in (HTTPS on 127.0.0.1, a fresh test CA and a fresh signing
# secret) and writes the deployment settings beside the program so it talks to the stand-in.
#
#   bash scripts/start-service.sh PROGRAM_FOLDER [WATCHED_PID]
#
# PROGRAM_FOLDER holds pelzorvin and pz-account-service (e.g. build/release). With WATCHED_PID
# the stand-in ends when that process ends; otherwise it runs until it is killed (its process
# id is printed and kept in PROGRAM_FOLDER/account-service/pid).
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 PROGRAM_FOLDER [WATCHED_PID]" >&2
  exit 2
fi
folder="$(cd "$1" && pwd)"
watched="${2:-}"
service="$folder/pz-account-service"
state="$folder/account-service"
[ -x "$service" ] || { echo "$service is missing: build the pz-account-service target" >&2; exit 1; }

umask 077
mkdir -p "$state"
# One stand-in per program folder: end the one an earlier run left (by its recorded id only).
if [ -s "$state/pid" ]; then
  old="$(cat "$state/pid")"
  if [ "$(readlink "/proc/$old/exe" 2>/dev/null)" = "$(readlink -f "$service")" ]; then
    kill "$old" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$old" 2>/dev/null || break; sleep 0.1; done
  fi
fi
rm -f "$state/info"
openssl rand -hex 32 > "$state/secret"

args=(--secret-file "$state/secret" --folder "$state" --info-file "$state/info")
[ -n "$watched" ] && args+=(--exit-with-pid "$watched")
nohup "$service" "${args[@]}" > "$state/service.log" 2>&1 < /dev/null &
pid=$!
echo "$pid" > "$state/pid"

for _ in $(seq 100); do
  [ -s "$state/info" ] && break
  kill -0 "$pid" 2>/dev/null || { cat "$state/service.log" >&2; exit 1; }
  sleep 0.1
done
[ -s "$state/info" ] || { echo "the stand-in did not start" >&2; kill "$pid"; exit 1; }

export PZ_URL PZ_SECRET PZ_CA
PZ_URL="$(sed -n 's/^serviceBaseUrl=//p' "$state/info")"
PZ_CA="$(sed -n 's/^caBundle=//p' "$state/info")"
PZ_SECRET="$(cat "$state/secret")"

# Replace the three keys in section "deploy" and keep everything else (the resource password).
ini="$folder/deploy.ini"
# The file holds the signing secret: owner-only from its first byte.
umask 077
touch "$ini"
awk '
  function keys() {
    print "serviceBaseUrl = " ENVIRON["PZ_URL"]
    print "signSecret = " ENVIRON["PZ_SECRET"]
    print "caBundle = " ENVIRON["PZ_CA"]
    written = 1
  }
  { line = tolower($0); sub(/\r$/, "", line) }
  line ~ /^[ \t]*\[/ {
    if (inDeploy && !written) keys()
    inDeploy = (line ~ /^[ \t]*\[deploy\][ \t]*$/)
    seen = seen || inDeploy
    print
    next
  }
  inDeploy && line ~ /^[ \t]*(servicebaseurl|signsecret|cabundle)[ \t]*=/ { next }
  { print }
  END {
    if (!seen) print "[deploy]"
    if (!written) keys()
  }
' "$ini" > "$ini.new"
mv "$ini.new" "$ini"

echo "account-service stand-in (pid $pid) at $PZ_URL"
echo "deployment settings written to $ini"
