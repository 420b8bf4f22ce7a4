#!/bin/sh
# Configures and builds Miralto in ./build with the "linux" preset of
# CMakePresets.json (RelWithDebInfo, warnings are errors).
set -eu
cd "$(dirname "$0")/.."
cmake --preset linux >/dev/null
cmake --build --preset linux -j"$(nproc)"
