#!/usr/bin/env bash
# Installs everything the build, the tests and the benchmarks need (Debian 12).
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake pkg-config \
  libgtest-dev libgmock-dev libbenchmark-dev \
  libfmt-dev rapidjson-dev libsodium-dev \
  libcairo2-dev libx11-dev libxrandr-dev libxtst-dev libpng-dev \
  xvfb xauth x11-utils xdotool fonts-liberation \
  zenity \
  ffmpeg opencolorio-tools libopencolorio-dev \
  python3 imagemagick \
  libasan8 liblsan0 libubsan1 libtsan2 >/dev/null
# The fuzz targets (scripts/fuzz.sh): clang with libFuzzer and the sanitizer
# runtimes, and the symbolizer for readable reports.
$SUDO apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev llvm util-linux >/dev/null
