#!/bin/sh
# Runs the fuzzers of a build folder (all it defines, or those named) one after the other, each
# for a set time, from its seeds in fuzz/corpus/<name>/ (the coiltxt twins fuzz_*_txt share the
# seeds of their coilgfx twins) and a working corpus of its own in WORK_DIR/<fuzzer>/, where the
# inputs a run found are kept.
#
#   fuzz/run.sh BUILD_DIR WORK_DIR SECONDS [FUZZER...]
#
# A crash, a sanitizer report, a broken rule, an input that runs longer than 10 s or memory past
# 2 GB stops that fuzzer; the script names the fuzzer, the reason and the input, which is kept
# as WORK_DIR/<fuzzer>/crash-*, timeout-*, oom-* or leak-*, and ends with status 1 once all have
# run. Reproduce with: BUILD_DIR/fuzz/<fuzzer> WORK_DIR/<fuzzer>/crash-...
set -eu

[ $# -ge 3 ] || { echo "usage: $0 BUILD_DIR WORK_DIR SECONDS [FUZZER...]" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
seconds=$3
shift 3
# The fuzzers the build defines (cmake/fuzz.cmake lists them), not whatever else lies in the
# folder from an earlier build.
if [ $# -eq 0 ]; then
    list=$build/fuzz/fuzzers.txt
    [ -f "$list" ] || {
        echo "$0: no $list: is $build a build folder configured with -DCOIL_FUZZ=ON?" >&2
        exit 2
    }
    set -- $(cat "$list")
fi

# The fuzzers make their scratch folders in here; memory-backed when it can be, since they write
# a file for every input. A fuzzer that stops on a fault leaves its folder, so all go at the end.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then base=/dev/shm; else base=$work; fi
scratch=$(mktemp -d "$base/coilfuzz-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM

failed=0
for f in "$@"; do
    name=${f#fuzz_}
    seeds=$root/fuzz/corpus/${name%_txt}
    dir=$work/$f
    mkdir -p "$dir/corpus"
    # Paths are absolute: a fuzzer works inside its scratch folder.
    if TMPDIR=$scratch "$build/fuzz/$f" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$dir/" "$dir/corpus" "$seeds" >"$dir/log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log")
        echo "$f: $runs runs in ${seconds} s, corpus of $(ls "$dir/corpus" | wc -l) inputs"
    else
        failed=1
        # The reason: a broken rule's own line, else the sanitizer's or libFuzzer's verdict.
        reason=$(grep -m1 -E '^\*\*\* ' "$dir/log" ||
            grep -m1 -E '^==[0-9]+== ?ERROR|^SUMMARY' "$dir/log" || echo "no report")
        input=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$dir/log" | tail -1)
        echo "$f: FAILED: ${reason#\*\*\* }"
        if [ -n "$input" ]; then
            echo "  input kept as $input"
            echo "  again: $build/fuzz/$f $input"
        else
            echo "  no input was kept (the fuzzer itself failed)"
        fi
        echo "  report: $dir/log"
        grep -E '^#[0-9]+ ' "$dir/log" | head -12 | sed 's/^/    /'
    fi
done
exit $failed
