#!/usr/bin/env bash
# Installs missing packages, builds the plug-ins and the standalone application, installs both
# bundles into the VST folder and starts the application (which loads the stereo bundle from there).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
JOBS=${QUORX_JOBS:-$(nproc)}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$JOBS" --target quorx-vst quorx-vst-multi quorx-factory-install quorx-standalone
./scripts/install-bundles.sh --no-build build
# JUCE's windows on Linux are X11 windows (XWayland included).
if [ -z "${DISPLAY:-}" ]; then
  echo "run: no X display (DISPLAY is unset), so the standalone application build/standalone/quorx-standalone is not started"
  exit 0
fi
exec build/standalone/quorx-standalone
