#!/bin/bash
# coilsim as a developer meets it: three games print a heading, three rows numbered with their
# seeds, and a row of sums that adds them up; the same seed prints the same table, another seed
# or the other program's rules another; a bad option gets the usage and status 2.
#   coilsim_test.sh COILSIM
set -euo pipefail
sim=$1
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

table=$("$sim" --games 3 --seed 7 --ticks 400)
echo "$table"
# Three games of four players: 4 + 2 * 4 fields a row, the sums one field fewer (no seed) and
# two more ("N no room").
echo "$table" | awk '
    NR == 1 && !/^# 3 games of coilgfx/ { print "heading: " $0; bad = 1 }
    NR == 2 && $1 != "game" { print "column names: " $0; bad = 1 }
    NR >= 3 && NR <= 5 {
        if (NF != 12 || $1 != NR - 2 || $2 != NR + 4 || $3 > 400) { print "row: " $0; bad = 1 }
        ticks += $3
        for (i = 5; i <= 12; ++i) sum[i] += $i
    }
    NR == 6 {
        if ($1 != "all" || $2 != ticks || $4 != "no" || $5 != "room") { print "sums: " $0; bad = 1 }
        for (i = 5; i <= 12; ++i) if ($(i + 1) != sum[i]) { print "sum " i ": " $0; bad = 1 }
    }
    END { if (NR != 6) { print NR " lines"; bad = 1 } exit bad }
' || fail "the table is not in shape"

[ "$("$sim" --games 3 --seed 7 --ticks 400)" = "$table" ] || fail "the same seed gave another table"
[ "$("$sim" --games 3 --seed 8 --ticks 400)" != "$table" ] || fail "another seed gave the same table"
txt=$("$sim" --games 3 --seed 7 --ticks 400 --program coiltxt)
echo "$txt" | head -1 | grep -q "^# 3 games of coiltxt" || fail "the heading does not name coiltxt"
[ "$(echo "$txt" | tail -n +3)" != "$(echo "$table" | tail -n +3)" ] ||
    fail "coiltxt's rules gave coilgfx's games"

for bad in "--games 0" "--cell 300" "--program coilweb" "--frobnicate 1" "--seed"; do
    status=0
    # shellcheck disable=SC2086
    err=$("$sim" $bad 2>&1 >/dev/null) || status=$?
    [ "$status" = 2 ] || fail "$bad: status $status"
    echo "$err" | grep -q "^usage: coilsim" || fail "$bad: no usage"
done
echo "coilsim: ok"
