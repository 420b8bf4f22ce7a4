#!/bin/bash
# Drives miralto-cli inside the lab: one lab of three devices on one segment, each
# answering Modbus requests late (so that Ctrl-C can come while one is read), the
# third ignoring writes; the test runs inside the lab's pc namespace in a fresh
# copy of the staged working folder, its cases in order on the same devices (scan,
# readWrite, interruptedRead, plan, badPlan, interruptedPlanWrite). The lab is taken
# down again afterwards.
#
# Usage: run_cli_lab.sh TEST_BINARY BUILD_DIR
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
export MIRALTO_BUILD_DIR=$BUILD_DIR MIRALTO_LAB_PREFIX=mcli-$$
export LAB_PC_IFACE=cli-pc0 LAB_DEV_IFACE=cli-dev0 LAB_PC_ADDR=192.168.7.5/24
export LAB_DEVICES=3 LAB_SIM_OPTIONS="--delay-ms 1500" LAB_SIM_OPTIONS_3="--ignore-writes"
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
