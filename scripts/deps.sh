#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing, and the
# packages named as arguments (scripts/build-windows.sh names its own).
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config mold
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libpugixml-dev
  libeigen3-dev libssl-dev
  iproute2 util-linux net-tools
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
