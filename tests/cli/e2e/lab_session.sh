#!/bin/bash
# The lab's part of a miralto-cli lab test: brings the lab up (as the caller's
# LAB_* and MIRALTO_LAB_PREFIX settings say), copies the staged working folder,
# runs the test inside the lab's pc namespace and takes the lab down again.
#
# Usage: lab_session.sh TEST_BINARY BUILD_DIR (the caller exports the lab's settings)
set -euo pipefail

SKIP=77
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
TEST=$1
BUILD_DIR=$(cd "$2" && pwd)

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: the lab runs in network namespaces, which only root can create"
    exit $SKIP
fi

export MIRALTO_LAB
MIRALTO_LAB=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../tools/lab" && pwd)/lab
export MIRALTO_BUILD_DIR=$BUILD_DIR
WORK=$(mktemp -d /tmp/miralto-cli-e2e.XXXXXX)
export MIRALTO_LAB_STATE_DIR=$WORK/lab MIRALTO_E2E_WORKDIR=$WORK/run

# shellcheck disable=SC2317 # run by the trap below
cleanup() {
    "$MIRALTO_LAB" down >/dev/null 2>&1 || true
    rm -rf "$WORK"
}
trap cleanup EXIT

"$MIRALTO_LAB" up >/dev/null
mkdir -p "$MIRALTO_E2E_WORKDIR"
cp -R --preserve=mode,timestamps "$BUILD_DIR/run/." "$MIRALTO_E2E_WORKDIR/"
if ! ip netns exec "$MIRALTO_LAB_PREFIX-pc" "$TEST"; then
    tail -n 20 "$MIRALTO_LAB_STATE_DIR"/sensor-sim*.log 2>/dev/null || true
    exit 1
fi
