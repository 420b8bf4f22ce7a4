#!/bin/sh
# Sets everything up on a fresh Debian 12 machine, builds, and starts Miralto
# in its staged working folder (build/run).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
cd build/run
exec ./miralto "$@"
