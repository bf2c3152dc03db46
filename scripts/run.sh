#!/usr/bin/env bash
# Installs missing packages, builds the plug-ins and installs both bundles into the VST folder.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
JOBS=${QUORX_JOBS:-$(nproc)}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$JOBS" --target quorx-vst quorx-vst-multi
./scripts/install-bundles.sh build
