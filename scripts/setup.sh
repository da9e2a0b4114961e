#!/usr/bin/env bash
# Installs the Debian packages the build needs, when missing; with --tests
# also what only the tests use (Chromium, for the web view's browser test).
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
          python3 clang-format ghostscript nlohmann-json3-dev rapidjson-dev
          libfreetype-dev libcairo2-dev pkg-config fonts-dejavu-core fonts-dejavu-extra fonts-droid-fallback
          fonts-liberation2
          python3-fonttools python3-pil clang libclang-rt-14-dev libcpp-httplib-dev)
if [ "${1:-}" = "--tests" ]; then
  packages+=(chromium)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
