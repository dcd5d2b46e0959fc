#!/usr/bin/env bash
# Installs every Debian package the project builds, runs and tests with.
# Idempotent and non-interactive: installs only what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libmupdf-dev libmujs-dev libgumbo-dev libopenjp2-7-dev libjbig2dec0-dev libjpeg-dev
  libfreetype-dev libharfbuzz-dev
  libcurl4-openssl-dev nlohmann-json3-dev libspdlog-dev libfmt-dev libsimpleini-dev libpng-dev
  qt6-base-dev qt6-svg-dev libfontconfig-dev
  qt6-translations-l10n qt6-xdgdesktopportal-platformtheme
  fonts-noto-cjk fonts-wqy-microhei
  libpugixml-dev libzip-dev zip
  libcpp-httplib-dev libssl-dev openssl
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth openbox xdotool libxcb1-dev
  mupdf-tools qpdf ghostscript groff-base time
  clang-14 libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
