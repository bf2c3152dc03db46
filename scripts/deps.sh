#!/usr/bin/env bash
# Installs the Debian 12 packages Quorx needs to build, test and run, skipping those present.
set -euo pipefail
PKGS=(juce-modules-source libeigen3-dev pkg-config cmake ninja-build g++ googletest libgtest-dev
      libbenchmark-dev libasound2-dev libfreetype-dev libx11-dev libxext-dev libxinerama-dev
      libxrandr-dev libxcursor-dev libgl-dev libpng-dev libjpeg-dev zlib1g-dev fonts-dejavu-core
      xvfb x11-apps libxtst-dev xdotool amsynth ardour libjack-jackd2-dev jackd2)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "deps: all packages present"
  exit 0
fi
echo "deps: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
