# Shared checks of the replay end-to-end tests.

# The golden games of the source tree, found while the sourcing script has not changed folder.
REPLAY_GOLDEN="$(cd "$(dirname "${BASH_SOURCE[0]}")/../golden" && pwd)"

# The names, sizes and contents of the files in folder $1.
folder_state() {
    (cd "$1" && find . -type f -print0 | sort -z | xargs -0 md5sum)
}

# refusals DIR PROGRAM OTHER: PROGRAM in DIR refuses damaged, cut, foreign and missing
# recordings with a message on stderr and a non-zero status, and writes nothing. DIR holds the
# last.rec of a game of PROGRAM; OTHER is the other program's name, whose golden games stand in
# tests/golden.
refusals() {
    local dir=$1 prog=$2 other=$3
    local size
    size=$(stat -c %s "$dir/last.rec")
    cp "$dir/last.rec" "$dir/damaged.rec"
    printf '\x55' | dd of="$dir/damaged.rec" bs=1 seek=$((size / 2)) conv=notrunc status=none
    head -c $((size - 9)) "$dir/last.rec" >"$dir/cut.rec"
    cp "$(ls "$REPLAY_GOLDEN"/"$other"_*.rec | head -1)" "$dir/other.rec"
    local before
    before=$(folder_state "$dir")
    local -a cases=(
        "damaged.rec|1|damaged or cut short"
        "cut.rec|1|damaged or cut short"
        "other.rec|1|recorded by $other"
        "missing.rec|2|file not found"
    )
    local c file want text out status
    for c in "${cases[@]}"; do
        IFS='|' read -r file want text <<<"$c"
        out=$(cd "$dir" && timeout 10 "$prog" --replay "$file" 2>&1 </dev/null)
        status=$?
        if [ "$status" != "$want" ]; then
            echo "FAIL: $file: status $status, want $want ($out)" >&2
            return 1
        fi
        if ! grep -qF "$text" <<<"$out" || ! grep -qF "$file" <<<"$out"; then
            echo "FAIL: $file: message \"$out\" (want \"$text\" and the file's name)" >&2
            return 1
        fi
    done
    if [ "$(folder_state "$dir")" != "$before" ]; then
        echo "FAIL: a refused replay wrote a file" >&2
        return 1
    fi
    rm -f "$dir/damaged.rec" "$dir/cut.rec" "$dir/other.rec"
}

# rec_with IN OUT FIELD=VALUE...: a copy of recording IN with fields of its start changed
# (ncycles, fdel, nump, nofbts, flp_i, es, rescode, hm, vm) and its checksum made anew, as
# someone who knows the format would write it.
rec_with() {
    python3 "$(dirname "${BASH_SOURCE[0]}")/recfile.py" with "$@"
}
