#!/bin/bash
# The command line of both programs, answered before any window or terminal is taken: --help
# prints the usage line on standard output with status 0, --version the program's name and
# version with status 0; any other option or count of arguments prints the usage line on
# standard error with status 1, after what is wrong with a join key or its option. Nothing is
# written into the game folder.
# $1: the game folder.
set -u
GAME=$1
VERSION=$(sed -n 's/^project(coil VERSION \([0-9.]*\) .*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
[ -n "$VERSION" ] || { echo "FAIL: no version in CMakeLists.txt" >&2; exit 1; }
before=$(cd "$GAME" && ls -l --time-style=+%s.%N)
ERR=$(mktemp)
trap 'rm -f "$ERR"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# PROGRAM;ARGUMENTS;STATUS;STDOUT;STDERR (the arguments split at blanks)
cases=()
for p in coilgfx coiltxt; do
    usage="usage: $p [--replay FILE] | $p --host [[ADDRESS:]PORT] [--delay MS] [--name NAME]"
    usage+=" [--key [WORD]] [--keyless watch|refuse] | $p --join ADDRESS[:PORT] [--name NAME]"
    usage+=" [--key WORD]"
    cases+=(
        "$p;--help;0;$usage;"
        "$p;--version;0;$p $VERSION;"
        "$p;--helpme;1;;$p: error 1: $usage"
        "$p;-h;1;;$p: error 1: $usage"
        "$p;--help --version;1;;$p: error 1: $usage"
        "$p;--replay;1;;$p: error 1: $usage"
        "$p;1;1;;$p: error 1: $usage"
        # A wrong join key or its option: the argument and why, before anything is shown.
        "$p;--host --key short;1;;$p: error 1: --key: a key word has at least 8 characters; $usage"
        "$p;--join 127.0.0.1 --key;1;;$p: error 1: --key: a joiner gives the host's key word; $usage"
        "$p;--host --key --keyless all;1;;$p: error 1: --keyless: watch or refuse, not all; $usage"
    )
done
for c in "${cases[@]}"; do
    IFS=';' read -r prog args want out err <<<"$c"
    # Neither a display nor a terminal: the answer must not need one.
    # shellcheck disable=SC2086
    got_out=$(cd "$GAME" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 ./"$prog" $args \
        2>"$ERR" </dev/null)
    status=$?
    got_err=$(cat "$ERR")
    [ "$status" = "$want" ] || fail "$prog $args: status $status, want $want"
    [ "$got_out" = "$out" ] || fail "$prog $args: printed \"$got_out\", want \"$out\""
    [ "$got_err" = "$err" ] || fail "$prog $args: reported \"$got_err\", want \"$err\""
done
[ "$(cd "$GAME" && ls -l --time-style=+%s.%N)" = "$before" ] || fail "the game folder changed"
echo "PASS"
