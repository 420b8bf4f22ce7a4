#!/bin/sh
# Configures and builds Miralto in ./build with the "linux" preset of
# CMakePresets.json (RelWithDebInfo, warnings are errors): every target, or
# only the targets named (scripts/build.sh miralto miralto-cli).
set -eu
cd "$(dirname "$0")/.."
cmake --preset linux >/dev/null
if [ $# -gt 0 ]; then
    cmake --build --preset linux -j"$(nproc)" --target "$@"
else
    cmake --build --preset linux -j"$(nproc)"
fi
