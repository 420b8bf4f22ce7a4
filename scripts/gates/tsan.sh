#!/bin/sh
# Gate: ThreadSanitizer. Builds the tests labelled "threads" (every test that
# runs code on more than one thread; each test's program is named as the test
# and depends on the programs it starts) with clang and -fsanitize=thread, and
# runs them. A failing test or any report fails the gate.
#
# Then a self-test shows that the gate catches a race between two threads of
# our code: a copy of the sources whose capture wrapper (Windump) lost the lock
# of its line store is built into <build folder>/selftest, and its test,
# tst_windump, must make ThreadSanitizer report the data race between
# Windump::storeLines (the capture thread) and Windump::getLine (the owner's
# thread). Every test function must still pass: a function that fails for
# another reason (a missing stand-in, a broken build) fails the self-test.
# The lock is found by pattern: every line of
# Common/NetworkDiagnostic/src/windump.cpp that takes a QMutexLocker, a
# std::lock_guard or a std::unique_lock on storeMutex loses it; the self-test
# fails when there is no such line.
set -eu
# shellcheck source=scripts/gates/lib.sh
. "$(dirname "$0")/lib.sh"
dir="${GATES_PREFIX}tsan"

configure_sanitized "$dir" thread
tests=$(ctest --test-dir "$dir" -N -L threads -LE benchmark | sed -n 's/^ *Test *#[0-9]*: //p')
# A gate without tests would pass whatever happens.
if [ -z "$tests" ]; then
    echo "No test carries the label \"threads\"" >&2
    exit 1
fi
# shellcheck disable=SC2086 # one test name a word
cmake --build "$dir" -j"$JOBS" --target $tests

tsan_options() {
    echo "log_path=$1/tsan:suppressions=$SANITIZER_DIR/tsan.supp:second_deadlock_stack=1"
}

# line_store_race <report> ...: whether one of the reports is a data race
# between Windump::storeLines and Windump::getLine.
line_store_race() {
    awk 'function judge() { if (race && stores && gets) found = 1; race = stores = gets = 0 }
        FNR == 1 || /^==================$/ { judge() }
        /WARNING: ThreadSanitizer: data race/ { race = 1 }
        /Windump::storeLines/ { stores = 1 }
        /Windump::getLine/ { gets = 1 }
        END { judge(); exit !found }' "$@"
}

reports=$(new_report_dir "$dir")
status=0
TSAN_OPTIONS=$(tsan_options "$reports") ctest --test-dir "$dir" --output-on-failure -j"$JOBS" -L threads -LE benchmark ||
    status=1
end_leftovers "$dir"
check_reports "$reports" || status=1

# The self-test.
selftest=$(absolute "$dir")/selftest
rm -rf "$selftest"
mkdir -p "$selftest/source"
our_files '*' | tar -cf - -T - | tar -xf - -C "$selftest/source"
store="$selftest/source/Common/NetworkDiagnostic/src/windump.cpp"
lock='\(QMutexLocker\|lock_guard\|unique_lock\)[^;]*storeMutex'
locks=$(grep -c "$lock" "$store" || true)
if [ "$locks" -eq 0 ]; then
    echo "tsan self-test: no lock on storeMutex found in windump.cpp; the self-test needs one" >&2
    exit 1
fi
sed -i "/$lock/s|^\( *\).*\$|\1// The line store's lock, removed by the ThreadSanitizer self-test.|" "$store"
# A locker that lets go and takes the lock again around a wait has nothing left
# to do, and a wait on the lock's condition polls instead: a condition waited
# on without its lock would fail the test by itself, not by the race.
sed -i 's#^\( *\)lock\.\(unlock\|relock\)();$#\1// (the lock is gone)#' "$store"
sed -i 's#^\( *\)[A-Za-z]*\.wait(&storeMutex);$#\1QThread::msleep(1); // (the lock is gone)#' "$store"
(
    cd "$selftest/source"
    configure_sanitized "$selftest/build" thread
)
cmake --build "$selftest/build" --target tst_windump -j"$JOBS" >/dev/null
mkdir -p "$selftest/reports"
TSAN_OPTIONS=$(tsan_options "$selftest/reports") ctest --test-dir "$selftest/build" -R '^tst_windump$' --verbose \
    >"$selftest/tst_windump.log" 2>&1 || true
end_leftovers "$selftest/build"
# The reports make the test's status 66; its functions must pass nonetheless.
if ! grep -q "^[0-9]*: Totals: [0-9]* passed, 0 failed" "$selftest/tst_windump.log"; then
    echo "tsan self-test: FAILED: tst_windump did not pass without the line store's lock ($selftest/tst_windump.log):" >&2
    grep "FAIL!\|Totals:\|Could not find\|Not Run" "$selftest/tst_windump.log" >&2 || tail -n 20 "$selftest/tst_windump.log" >&2
    status=1
fi
set -- "$selftest/reports"/*
if [ -f "$1" ] && line_store_race "$@"; then
    echo "tsan self-test: the line store without its lock ($locks lines) was reported as a data race between Windump::storeLines and Windump::getLine"
else
    echo "tsan self-test: FAILED: Windump's line store without its lock ($locks lines) gave no data race report between Windump::storeLines and Windump::getLine ($selftest/reports)" >&2
    status=1
fi
exit $status
