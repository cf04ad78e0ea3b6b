#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing. Idempotent and quiet.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  libeigen3-dev libfmt-dev rapidjson-dev pybind11-dev libeasyloggingpp-dev
  libcurl4-openssl-dev libbz2-dev libgtest-dev libgmock-dev libbenchmark-dev
  clang-format openssl
  clang-14 libclang-rt-14-dev libomp-14-dev  # the fuzz targets (scripts/fuzz.sh)
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
