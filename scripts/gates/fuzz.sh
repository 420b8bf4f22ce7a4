#!/bin/sh
# Gate: fuzzing. Builds the fuzz harnesses of tests/fuzz as libFuzzer programs
# (clang, -fsanitize=fuzzer,address,undefined) and runs each for a minute, two
# at a time, starting from its seed corpus and its kept findings, with its
# dictionary of keywords (tests/fuzz/dictionaries/NAME.dict). Any finding
# (a crash, a sanitizer report, a broken property, a leak, an input slower
# than 10 s) fails the gate; the gate prints the finding and where its input
# was saved. Usage:
#   scripts/gates/fuzz.sh                 each harness for 60 s (CI)
#   scripts/gates/fuzz.sh --minutes N     each harness for N minutes
#   scripts/gates/fuzz.sh ... NAME ...    only these harnesses (e.g. macfilter)
# Inputs that reach new code collect in <build folder>/fuzz-corpus/NAME, and
# stay there for the next run; findings land in <build folder>/fuzz-findings/NAME.
set -eu
# shellcheck source=scripts/gates/lib.sh
. "$(dirname "$0")/lib.sh"
dir="${GATES_PREFIX}fuzz"

seconds=60
names=""
while [ $# -gt 0 ]; do
    case $1 in
    --minutes)
        [ $# -ge 2 ] || { echo "--minutes needs a number" >&2; exit 2; }
        seconds=$(($2 * 60))
        shift 2
        ;;
    *)
        names="$names $1"
        shift
        ;;
    esac
done

# Debug keeps Qt's Q_ASSERT checks; -O1 for speed, line tables for the reports.
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" \
    -DMIRALTO_WERROR=ON -DMIRALTO_SANITIZE=address,undefined -DMIRALTO_FUZZ=ON >/dev/null
cmake --build "$dir" --target fuzz_harnesses -j"$JOBS"

harnesses=$(absolute "$dir")/tests/fuzz
if [ -z "$names" ]; then
    names=$(find "$harnesses" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x | sed 's|.*/fuzz_||' | sort)
fi
[ -n "$names" ] || { echo "No fuzz harness was built" >&2; exit 1; }

work=$(absolute "$dir")
logs="$work/fuzz-logs"
rm -rf "$logs"
mkdir -p "$logs"
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1"
export LSAN_OPTIONS="suppressions=$SANITIZER_DIR/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

echo "Fuzzing $(echo "$names" | wc -w) harnesses for $seconds s each, $JOBS at a time"
# One campaign per harness, its output in fuzz-logs/NAME.log. New inputs go to
# the first folder; the seeds and the kept findings are only read.
# shellcheck disable=SC2016,SC2086 # the inner shell expands its own arguments; one name per word
printf '%s\n' $names | xargs -P"$JOBS" -I{} sh -c '
    name=$1 harnesses=$2 work=$3 logs=$4 seconds=$5 root=$6
    mkdir -p "$work/fuzz-corpus/$name" "$work/fuzz-findings/$name"
    set --
    if [ -f "$root/tests/fuzz/dictionaries/$name.dict" ]; then
        set -- -dict="$root/tests/fuzz/dictionaries/$name.dict"
    fi
    if "$harnesses/fuzz_$name" "$@" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$work/fuzz-findings/$name/" \
        "$work/fuzz-corpus/$name" "$root/tests/fuzz/corpus/$name" "$root/tests/fuzz/regressions/$name" \
        >"$logs/$name.log" 2>&1; then
        runs=$(grep -m1 "stat::number_of_executed_units" "$logs/$name.log" | awk "{print \$2}")
        echo "fuzz $name: no finding, $runs runs in $seconds s"
    else
        touch "$logs/$name.failed"
        echo "fuzz $name: FINDING"
    fi' sh {} "$harnesses" "$work" "$logs" "$seconds" "$ROOT"

status=0
for failed in "$logs"/*.failed; do
    [ -e "$failed" ] || continue
    name=$(basename "$failed" .failed)
    status=1
    echo "---- finding of fuzz_$name ($logs/$name.log, last lines)"
    grep -v '^#[0-9]' "$logs/$name.log" | tail -n 60
    for input in "$work/fuzz-findings/$name"/*; do
        [ -f "$input" ] || continue
        echo "---- input $input (first bytes):"
        od -A d -c "$input" | head -n 8
    done
    echo "Reproduce: $harnesses/fuzz_$name INPUT; once mended, keep INPUT as tests/fuzz/regressions/$name/<what it found>"
done
exit $status
