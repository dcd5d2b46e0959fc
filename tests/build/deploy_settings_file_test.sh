#!/usr/bin/env bash
# deploy.ini holds the resource password: it is made owner-only from its creation, and rewriting
# it never shows the new password to a reader of the old file (readable by all, say, from an
# older build). Usage: deploy_settings_file_test.sh <write_deploy_settings.cmake>
set -euo pipefail
script="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
umask 022
fail() { echo "FAIL: $*" >&2; exit 1; }

echo "Secret0123456789" > "$dir/password"
cmake -DINI="$dir/fresh.ini" -DPASSWORD_FILE="$dir/password" -DMAIN_TITLE=T -P "$script"
[ "$(stat -c %a "$dir/fresh.ini")" = 600 ] || fail "fresh deploy.ini is $(stat -c %a "$dir/fresh.ini")"
grep -q "^resourcePassword = Secret0123456789$" "$dir/fresh.ini" || fail "password not written"

printf '[deploy]\nserviceBaseUrl = https://example.test/pelzorvin/\nresourcePassword = Old\n' > "$dir/old.ini"
chmod 644 "$dir/old.ini"
exec 3< "$dir/old.ini"  # a reader that opened the file while it was readable by all
cmake -DINI="$dir/old.ini" -DPASSWORD_FILE="$dir/password" -DMAIN_TITLE=T -P "$script"
if grep -q Secret0123456789 <&3; then fail "a reader of the old file sees the new password"; fi
exec 3<&-
[ "$(stat -c %a "$dir/old.ini")" = 600 ] || fail "rewritten deploy.ini is $(stat -c %a "$dir/old.ini")"
grep -q "^serviceBaseUrl = https://example.test/pelzorvin/$" "$dir/old.ini" || fail "other keys lost"
grep -q "^resourcePassword = Secret0123456789$" "$dir/old.ini" || fail "password not replaced"
[ ! -e "$dir/old.ini.new" ] || fail "temporary file left"
echo ok
