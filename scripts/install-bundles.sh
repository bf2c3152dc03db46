#!/usr/bin/env bash
# Builds the two VST bundles and installs them into the VST folder, where Linux hosts find them
# by scanning it recursively: $QUORX_VST_DIR when set, else ~/.vst.
#
# Usage: scripts/install-bundles.sh [--no-build] [build-dir]
#   build-dir   CMake build folder (default: build); configured with Ninja when it does not exist.
#   --no-build  install what the build folder already holds.
set -euo pipefail
cd "$(dirname "$0")/.."

build=1
if [ "${1:-}" = "--no-build" ]; then
  build=0
  shift
fi
BUILD_DIR=${1:-build}
VST_DIR=${QUORX_VST_DIR:-$HOME/.vst}
JOBS=${QUORX_JOBS:-$(nproc)}

if [ "$build" -eq 1 ]; then
  if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
  fi
  cmake --build "$BUILD_DIR" -j "$JOBS" --target quorx-vst quorx-vst-multi
fi

mkdir -p "$VST_DIR"
for bundle in QUORX2.vst QUORX2-10.vst; do
  src="$BUILD_DIR/bundles/$bundle"
  if [ ! -f "$src/${bundle%.vst}.so" ]; then
    echo "install-bundles: $src/${bundle%.vst}.so is missing (build first)" >&2
    exit 1
  fi
  # Replace the whole folder so that no stale file of an older build stays behind.
  rm -rf "${VST_DIR:?}/$bundle.tmp"
  cp -R "$src" "$VST_DIR/$bundle.tmp"
  rm -rf "${VST_DIR:?}/$bundle"
  mv "$VST_DIR/$bundle.tmp" "$VST_DIR/$bundle"
  echo "install-bundles: installed $VST_DIR/$bundle"
done
