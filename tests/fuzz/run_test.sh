#!/bin/bash
# fuzz/run.sh runs the fuzzers the build lists (fuzz/fuzzers.txt, written by cmake/fuzz.cmake),
# not a stale one an earlier build left in the folder, and refuses a folder without the list.
# The fuzzers here are scripts that say how many inputs they ran and leave a mark.
set -u
top=$(cd "$(dirname "$0")/../.." && pwd)
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build=$work/build
mkdir -p "$build/fuzz"
for f in fuzz_listed fuzz_listed_txt fuzz_stale; do
    printf '#!/bin/sh\ntouch "%s/ran.%s"\necho "stat::number_of_executed_units: 7"\n' \
        "$work" "$f" >"$build/fuzz/$f"
    chmod +x "$build/fuzz/$f"
done

sh "$top/fuzz/run.sh" "$build" "$work/out" 1 >"$work/log" 2>&1
[ $? -eq 2 ] || fail "a build folder without its list of fuzzers: $(cat "$work/log")"
grep -q "fuzzers.txt" "$work/log" || fail "no word of the missing list: $(cat "$work/log")"

printf 'fuzz_listed\nfuzz_listed_txt\n' >"$build/fuzz/fuzzers.txt"
sh "$top/fuzz/run.sh" "$build" "$work/out" 1 >"$work/log" 2>&1 || fail "run.sh: $(cat "$work/log")"
for f in fuzz_listed fuzz_listed_txt; do
    [ -e "$work/ran.$f" ] || fail "$f did not run: $(cat "$work/log")"
    grep -q "^$f: 7 runs in 1 s" "$work/log" || fail "no line for $f: $(cat "$work/log")"
done
[ -e "$work/ran.fuzz_stale" ] && fail "the stale fuzz_stale ran"
echo "fuzz run: ok"
