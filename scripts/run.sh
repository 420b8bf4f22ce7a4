#!/bin/sh
# Sets everything up on a fresh Debian 12 machine, builds what the program
# needs (the program, miralto-cli, the stand-ins and the translations; no test
# or fuzz target), and starts Miralto in its staged working folder (build/run).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh miralto miralto-cli cmd_standin netsh_standin windump_standin miralto_translations
cd build/run
exec ./miralto "$@"
