#!/bin/bash
# Drives the real program along the road of one device inside the lab: one lab per
# case, brought up with the case's PC address, the test run inside the lab's pc
# namespace in a fresh copy of the staged working folder, the lab taken down again.
#
# Usage: run_road.sh TEST_BINARY BUILD_DIR [CASE ...]
# Cases: outside (device outside the PC's subnet, verified after its reboot), inside
# (device in it), gone (device stopped before Apply), twins (two devices at one
# address on the segment), ignored (a device that answers the write but keeps its
# old parameters: a mismatch after its reboot), cabinet (three devices powered on one
# after another, commissioned from a plan; the third ignores the write), found (two
# devices already running, one at an address of its own, found without a reboot and
# commissioned), foundTwins (two devices running at one address, found while a scan
# runs). Without cases, all eight run.
set -euo pipefail

SKIP=77
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
TEST=$1
BUILD_DIR=$(cd "$2" && pwd)
shift 2
CASES=("$@")
[ ${#CASES[@]} -gt 0 ] || CASES=(outside inside gone twins ignored cabinet found foundTwins)

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: the road runs in network namespaces, which only root can create"
    exit $SKIP
fi

REPO_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export MIRALTO_LAB=$REPO_DIR/tools/lab/lab
export MIRALTO_BUILD_DIR=$BUILD_DIR
export MIRALTO_LAB_PREFIX=me2e-$$
export LAB_PC_IFACE=e2e-pc0 LAB_DEV_IFACE=e2e-dev0
WORK=$(mktemp -d /tmp/miralto-e2e.XXXXXX)
export MIRALTO_LAB_STATE_DIR=$WORK/lab

# shellcheck disable=SC2317 # run by the trap below
cleanup() {
    "$MIRALTO_LAB" down >/dev/null 2>&1 || true
    rm -rf "$WORK"
}
trap cleanup EXIT

pc_address() {
    case $1 in
    inside) echo 192.168.0.5/24 ;;
    outside | gone | twins | ignored | cabinet | found | foundTwins) echo 192.168.7.5/24 ;;
    *)
        echo "unknown case $1" >&2
        exit 2
        ;;
    esac
}

status=0
for case in "${CASES[@]}"; do
    echo "=== road: $case"
    export LAB_PC_ADDR
    LAB_PC_ADDR=$(pc_address "$case")
    export LAB_DEVICES=1
    case $case in
    twins | found | foundTwins) LAB_DEVICES=2 ;;
    cabinet) LAB_DEVICES=3 ;;
    esac
    export LAB_SIM_OPTIONS='' LAB_SIM_OPTIONS_2='' LAB_SIM_OPTIONS_3=''
    [ "$case" != ignored ] || LAB_SIM_OPTIONS=--ignore-writes
    [ "$case" != cabinet ] || LAB_SIM_OPTIONS_3=--ignore-writes
    [ "$case" != found ] || LAB_SIM_OPTIONS_2="--parameters 192.168.0.21,255.255.255.0,192.168.0.1"
    "$MIRALTO_LAB" up >/dev/null
    folder=$WORK/$case
    mkdir -p "$folder"
    cp -R --preserve=mode,timestamps "$BUILD_DIR/run/." "$folder/"
    if ! ip netns exec "$MIRALTO_LAB_PREFIX-pc" env MIRALTO_E2E_WORKDIR="$folder" "$TEST" "$case"; then
        status=1
        tail -n 20 "$MIRALTO_LAB_STATE_DIR"/sensor-sim*.log 2>/dev/null || true
    fi
    "$MIRALTO_LAB" down >/dev/null
done
exit $status
