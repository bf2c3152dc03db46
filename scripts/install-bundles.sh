#!/usr/bin/env bash
# Builds the two VST bundles and installs them into the VST folder, where Linux hosts find them
# by scanning it recursively: $QUORX_VST_DIR when set, else ~/.vst. A data folder without a preset
# library gets the factory library ($QUORX_DATA_ROOT, else $XDG_DATA_HOME, else ~/.local/share).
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
  cmake --build "$BUILD_DIR" -j "$JOBS" --target quorx-vst quorx-vst-multi quorx-factory-install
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

# The factory library into the user's data folder when it holds no preset library yet (the plug-in
# does the same at its first start); a library already there is never touched.
installer="$BUILD_DIR/tools/factory/quorx-factory-install"
if [ -x "$installer" ]; then
  "$installer" "$VST_DIR/QUORX2.vst/Resources" || echo "install-bundles: the factory library was not installed" >&2
else
  echo "install-bundles: $installer is missing: the plug-in installs its factory library at its first start" >&2
fi
