#!/bin/bash
# Drives "miralto-cli find" inside the lab: three running devices on one segment,
# none rebooted while the test runs: two that pass the test's MAC prefix filter,
# one at 192.168.0.10 and one at 192.168.0.21 that refuses every Modbus request
# (device failure), and one outside the filter at 192.168.0.26. The test
# runs inside the lab's pc namespace in a fresh copy of the staged working folder;
# the lab is taken down again afterwards.
#
# Usage: run_find_lab.sh TEST_BINARY BUILD_DIR
set -euo pipefail

export MIRALTO_LAB_PREFIX=mfind-$$
export LAB_PC_IFACE=fnd-pc0 LAB_DEV_IFACE=fnd-dev0 LAB_PC_ADDR=192.168.7.5/24 LAB_DEVICES=3
export LAB_SIM_OPTIONS_2="--parameters 192.168.0.21,255.255.255.0,192.168.0.1 --exception 4"
export LAB_DEV3_MAC=02:99:00:00:00:77 LAB_SIM_OPTIONS_3="--parameters 192.168.0.26,255.255.255.0,192.168.0.1"
exec bash "$(dirname "${BASH_SOURCE[0]}")/lab_session.sh" "$@"
