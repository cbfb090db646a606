#!/bin/bash
# The command line of both programs, answered before any window or terminal is taken: --help
# prints the usage line on standard output with status 0, --version the program's name and
# version with status 0; any other option or count of arguments prints the usage line on
# standard error with status 1; a wrong command line of network play (a join key or its option
# among them) names the argument and why before the usage line. Nothing is written into the game
# folder.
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
    usage+=" [--watch] [--key [WORD]] [--keyless watch|refuse] | $p"
    usage+=" --join [ADDRESS][:PORT] [--name NAME] [--key WORD]"
    cases+=(
        "$p;--help;0;$usage;"
        "$p;--version;0;$p $VERSION;"
        "$p;--helpme;1;;$p: error 1: $usage"
        "$p;-h;1;;$p: error 1: $usage"
        "$p;--help --version;1;;$p: error 1: $usage"
        "$p;--replay;1;;$p: error 1: $usage"
        "$p;1;1;;$p: error 1: $usage"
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
# A wrong command line of network play says which argument is wrong and why, then the usage.
# ARGUMENTS;FIRST LINE AFTER "PROGRAM: error 1: "
net_cases=(
    "--join :;:: the port is a number from 1 to 65535"
    "--host 99999;99999: the port is a number from 1 to 65535"
    "--host --delay 5000;--delay 5000: the input delay is 0 to 1000 ms"
    "--join 127.0.0.1 --delay 100;--delay: only the host sets the input delay"
    "--join ::1;::1: only IPv4 addresses are spoken (as 192.168.1.20)"
    "--host --name;--name needs a value"
    "--host --key short;--key: a key word has at least 8 characters"
    "--join 127.0.0.1 --key;--key: a joiner gives the host's key word"
    "--host --key --keyless all;--keyless: watch or refuse, not all"
)
for p in coilgfx coiltxt; do
    for c in "${net_cases[@]}"; do
        IFS=';' read -r args why <<<"$c"
        # shellcheck disable=SC2086
        (cd "$GAME" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 ./"$p" $args \
            >/dev/null 2>"$ERR" </dev/null)
        status=$?
        [ "$status" = 1 ] || fail "$p $args: status $status, want 1"
        [ "$(sed -n 1p "$ERR")" = "$p: error 1: $why" ] ||
            fail "$p $args: reported \"$(sed -n 1p "$ERR")\", want \"$p: error 1: $why\""
        sed -n 2p "$ERR" | grep -q "^usage: $p " || fail "$p $args: no usage line after the reason"
    done
done
[ "$(cd "$GAME" && ls -l --time-style=+%s.%N)" = "$before" ] || fail "the game folder changed"
echo "PASS"
