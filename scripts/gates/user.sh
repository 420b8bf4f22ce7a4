#!/bin/sh
# Gate: the whole test suite as a normal user, on the build of the test command
# (scripts/test.sh). Every test runs through tests/support/run-isolated, which
# gives it an unprivileged user and network namespace; a test that silently
# needs the machine's root fails here instead of passing only in CI.
# Makes the user miralto-ci (with subordinate ids, for programs that change
# their user) when it is missing; lets it traverse the folders above the
# repository for the run only, with ACL entries removed afterwards.
set -eu
# shellcheck source=scripts/gates/lib.sh
. "$(dirname "$0")/lib.sh"
user=miralto-ci
build=$(absolute "$BUILD_DIR")

if [ "$(id -u)" -ne 0 ]; then
    echo "The user gate runs the suite as another user: run it as root" >&2
    exit 2
fi
configure_normal
cmake --build "$build" -j"$JOBS"
id "$user" >/dev/null 2>&1 || useradd --create-home --shell /bin/sh "$user"

# Folders the user cannot traverse yet (e.g. a clone below /root).
granted=""
folder=$build
while [ "$folder" != / ]; do
    folder=$(dirname "$folder")
    if ! su -s /bin/sh "$user" -c "test -x '$folder'"; then
        setfacl -m "u:$user:x" "$folder"
        granted="$granted $folder"
    fi
done
mkdir -p "$build/Testing/Temporary"
chown -R "$user" "$build/Testing"
restore() {
    chown -R 0:0 "$build/Testing"
    for folder in $granted; do setfacl -x "u:$user" "$folder"; done
}
trap restore EXIT

su -s /bin/sh "$user" -c "cd '$build' && ctest --output-on-failure --no-tests=error -j$JOBS"
