#!/usr/bin/env bash
# Installs what building and testing Vantorix needs on Debian 12, only what is missing.
# Usage: scripts/deps.sh [run|test]   (test adds the test-only tools)
set -euo pipefail
want=test
[ "${1:-}" = run ] && want=run

# Packages needed to build and run.
RUN_PKGS=(
  adb
  ca-certificates
  ccache
  cmake
  g++
  libatspi2.0-dev
  libboost1.81-dev
  libcurl4-openssl-dev
  libfmt-dev
  libgumbo-dev
  libpcre2-dev
  libpng-dev
  libpugixml-dev
  libsndfile1-dev
  libssl-dev
  libutf8proc-dev
  libx11-dev
  libxtst-dev
  libxi-dev
  ninja-build
  nodejs
  nlohmann-json3-dev
  pkg-config
  portaudio19-dev
  zlib1g-dev
)
# Extra packages for the test build.
TEST_PKGS=(
  at-spi2-core
  chromium
  clang
  dbus
  espeak-ng
  fonts-noto-color-emoji
  gir1.2-gtk-3.0
  lame
  libbenchmark-dev
  libgmock-dev
  libgtest-dev
  mold
  openbox
  python3-gi
  xvfb
)
# The page's vendor files come from npm at build time. npm comes inside some node builds, which
# conflict with Debian's package: ask for it only when absent.
command -v npm >/dev/null 2>&1 || RUN_PKGS+=(npm)

pkgs=("${RUN_PKGS[@]}")
[ "$want" = test ] && pkgs+=("${TEST_PKGS[@]}")

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
