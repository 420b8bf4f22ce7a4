#!/bin/bash
# Drives miralto-cli inside the lab: one lab of three devices on one segment, each
# answering Modbus requests late (so that Ctrl-C can come while one is read), the
# third ignoring writes; the test runs inside the lab's pc namespace in a fresh
# copy of the staged working folder, its cases in order on the same devices (scan,
# readWrite, interruptedRead, plan, badPlan, interruptedPlanWrite, interruptedPlanRead).
# The lab is taken down again afterwards.
#
# Usage: run_cli_lab.sh TEST_BINARY BUILD_DIR
set -euo pipefail

export MIRALTO_LAB_PREFIX=mcli-$$
export LAB_PC_IFACE=cli-pc0 LAB_DEV_IFACE=cli-dev0 LAB_PC_ADDR=192.168.7.5/24
export LAB_DEVICES=3 LAB_SIM_OPTIONS="--delay-ms 1500" LAB_SIM_OPTIONS_3="--ignore-writes"
exec bash "$(dirname "${BASH_SOURCE[0]}")/lab_session.sh" "$@"
