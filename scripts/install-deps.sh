#!/usr/bin/env bash
# Installs every Debian package the build, tests and benchmarks need. Idempotent.
set -euo pipefail

packages=(
  cmake g++ make pkg-config ninja-build ccache mold
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-svg-dev
  libboost-dev libboost-system-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth fonts-liberation2
  tcpdump iperf3 iproute2 procps
  policykit-1 dbus-daemon tzdata libcap2-bin
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    SUDO=()
  elif command -v sudo >/dev/null 2>&1; then
    SUDO=(sudo)
  else
    # No way to root from here: the one command, and the caller goes on with what is installed.
    echo "Missing packages: ${missing[*]}; as root run:"
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
    exit 0
  fi
  # Through env: sudo does not pass the caller's environment on.
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
