#!/bin/bash
# Every figure of the game in one table: what a tick costs, what a picture costs in the window
# and in the terminal, start-up and quit, the tick rate against the clock, and processor use and
# wakeups of the real programs beside the floor (programs that do only the least a game at that
# tick rate must do). `make bench` runs it; it takes a few minutes. Progress goes to stderr, the
# table to stdout. Every timing is taken five times or more and shows the fastest, the median
# and the slowest; a figure compared with the floor is measured beside the floor over the same
# seconds, window after window, and compared by the medians.
#   bench/run.sh [BUILD-DIR]        (default: build)
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
BENCH=$BUILD/bench
GAME=$BUILD/game
. "$ROOT/tests/e2e/lib_x.sh"
. "$ROOT/tests/e2e/lib_tmux.sh"
# Network play's rows (net_figures).
. "$ROOT/bench/net.sh"

WORK=$(mktemp -d)
ROWS=$WORK/rows
FLOOR_X_PID=
FLOOR_X_DIR=
WM_PID=
cleanup() {
    wm_stop
    floor_x_stop
    x_stop
    tmux_stop
    rm -rf "$WORK"
}
trap cleanup EXIT

say() { echo "bench: $*" >&2; }
die() {
    echo "bench: FAILED: $*" >&2
    exit 1
}

# Rows of the table: "# title" starts a section; a figure is
#   name | min | median | max | target | verdict | note
# (a figure measured once has its value as the median alone).
#   row NAME VALUES TARGET VERDICT [NOTE]     VALUES: "min|median|max" (three, one)
section() { echo "# $*" >>"$ROWS"; }
row() { printf '%s|%s|%s|%s|%s\n' "$1" "$2" "$3" "$4" "${5:-}" >>"$ROWS"; }
# stats: the smallest, the median and the largest of the numbers on stdin, one a line.
stats() { sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "- - -"; exit }
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%s %s %s\n", v[1], m, v[NR] }'; }
# three FORMAT: "min|median|max" of the numbers on stdin, each in the printf FORMAT ("%.2f ms").
three() {
    local lo med hi
    read -r lo med hi < <(stats)
    # shellcheck disable=SC2059
    printf "$1|$1|$1" "$lo" "$med" "$hi"
}
# median: the median of the numbers on stdin.
median() { stats | awk '{ print $2 }'; }
# one VALUE: a figure measured once, in the median's column.
one() { printf '|%s|' "$1"; }
# verdict VALUE OP LIMIT: "ok" or "MISS"
verdict() { awk -v v="$1" -v l="$3" -v op="$2" 'BEGIN {
    ok = (op == "<" && v < l) || (op == "<=" && v <= l) || (op == "within" && v >= l);
    print (ok ? "ok" : "MISS") }'; }

# A copy of the game folder with some lines of the settings file replaced: LINE=VALUE ...
game_copy() {
    local dir=$1
    shift
    rm -rf "$dir"
    cp -r "$GAME" "$dir"
    local set
    for set in "$@"; do
        sed -i "${set%%=*}s/.*/${set#*=}\r/" "$dir/coil.cfg"
    done
}

# A virtual X server of the given size with a black root window; sets DISPLAY.
xvfb_start() {
    wm_stop
    x_server "$1" -br || die "$X_ERROR"
}
xvfb_stop() {
    wm_stop
    x_stop
}

# floor_x_start SIZE: a second virtual X server beside the one in use, for the floor's program;
# its display goes into FLOOR_DISPLAY, and DISPLAY stays as it was.
floor_x_start() {
    local pid=$X_PID dir=$X_DIR display=$DISPLAY
    X_PID= X_DIR=
    x_server "$1" -br || die "$X_ERROR"
    FLOOR_X_PID=$X_PID FLOOR_X_DIR=$X_DIR FLOOR_DISPLAY=$DISPLAY
    X_PID=$pid X_DIR=$dir
    export DISPLAY=$display
}
floor_x_stop() {
    local pid=$X_PID dir=$X_DIR
    X_PID=$FLOOR_X_PID X_DIR=$FLOOR_X_DIR
    x_stop
    X_PID=$pid X_DIR=$dir
    FLOOR_X_PID= FLOOR_X_DIR=
}

# A window manager (openbox) on the X server in DISPLAY, once it manages windows: it names its
# own window on the root window first and takes a moment more to be ready for new ones.
wm_start() {
    openbox --sm-disable >/dev/null 2>&1 &
    WM_PID=$!
    x_poll 50 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
        die "openbox did not start"
    sleep 1
}
wm_stop() {
    if [ -n "$WM_PID" ]; then
        kill "$WM_PID" 2>/dev/null
        wait "$WM_PID" 2>/dev/null
    fi
    WM_PID=
}

# The counts of a process so far: clock ticks (utime + stime of /proc/PID/stat), the
# scheduler's nanoseconds and the voluntary context switches (its sleeps: the wakeups) and the
# others (preemptions) of every thread (/proc/PID/task/*), and write calls (/proc/PID/io).
proc_counts() {
    local stat ns=0 vol=0 invol=0 t writes
    stat=$(sed 's/.*) //' "/proc/$1/stat") || return 1
    for t in /proc/"$1"/task/*; do
        ns=$((ns + $(cut -d' ' -f1 "$t/schedstat")))
        vol=$((vol + $(awk '/^voluntary_ctxt_switches/ { print $2 }' "$t/status")))
        invol=$((invol + $(awk '/^nonvoluntary_ctxt_switches/ { print $2 }' "$t/status")))
    done
    writes=$(awk '/^syscw/ { print $2 }' "/proc/$1/io")
    # After the ")": field 1 is the state, so utime and stime are fields 12 and 13.
    echo "$stat" | awk -v ns="$ns" -v v="$vol" -v i="$invol" -v w="$writes" \
        '{ print $12 + $13, ns, v, i, w }'
}

# usage PID SECONDS: over that time, percent of one core from /proc/PID/stat and from the
# scheduler's count, and per second the wakeups, the other context switches and the write
# calls: "STAT SCHED WAKEUPS PREEMPTIONS WRITES".
usage() {
    local hz t0 n0 v0 i0 k0 w0 t1 n1 v1 i1 k1 w1
    hz=$(getconf CLK_TCK)
    read -r t0 n0 v0 i0 k0 < <(proc_counts "$1")
    w0=$(date +%s%N)
    sleep "$2"
    read -r t1 n1 v1 i1 k1 < <(proc_counts "$1")
    w1=$(date +%s%N)
    awk -v t="$((t1 - t0))" -v n="$((n1 - n0))" -v v="$((v1 - v0))" -v i="$((i1 - i0))" \
        -v k="$((k1 - k0))" -v w="$((w1 - w0))" -v hz="$hz" 'BEGIN { s = w / 1e9
        printf "%.2f %.3f %.1f %.1f %.1f\n", 100 * t / hz / s, 100 * n / w, v / s, i / s, k / s }'
}

# cpu_use PID SECONDS: "STAT SCHED" of usage.
cpu_use() { usage "$1" "$2" | awk '{ print $1, $2 }'; }

# beside PID FLOOR-PID SECONDS OUT: usage of the program and of the floor over the same time,
# as the lines "run128 ..." and "floor128 ..." of OUT.
beside() {
    usage "$1" "$3" >"$4.run" &
    local job=$!
    usage "$2" "$3" >"$4.floor"
    wait "$job"
    echo "run128 $(cat "$4.run")" >>"$4"
    echo "floor128 $(cat "$4.floor")" >>"$4"
}

# Processor use is taken in RUNS windows of CPU_SECONDS each.
CPU_SECONDS=4

# windows STATE PID OUT: RUNS windows of processor use, as lines "STATE STAT SCHED" of OUT.
windows() {
    local k
    for k in $(seq "$RUNS"); do echo "$1 $(cpu_use "$2" "$CPU_SECONDS")" >>"$3"; done
}

# ---------------------------------------------------------------------------------------------
# One pass of a running game.

tick_figures() {
    say "one pass of a game: Google Benchmark"
    local gfx txt
    # Five runs of each, every run with its median and 99th percentile of one pass.
    local opts=(--benchmark_min_time=0.5 --benchmark_repetitions=5 --benchmark_format=csv)
    gfx=$("$BENCH/tick_gfx_bench" "${opts[@]}" 2>/dev/null) || die "tick_gfx_bench"
    txt=$("$BENCH/tick_txt_bench" "${opts[@]}" 2>/dev/null) || die "tick_txt_bench"
    section "One pass of a game, four computer players: tick and input stage" \
        "(fake clock, no back end)"
    local name label bench instr runs p99
    for name in rules 640x480 1280x1024 text; do
        case $name in
        rules) label="rules only"; bench=tick_gfx_bench ;;
        640x480) label="rules + graphics screen 640 x 480, 8-px cells"; bench=tick_gfx_bench ;;
        1280x1024) label="rules + graphics screen 1280 x 1024, 16-px cells"; bench=tick_gfx_bench ;;
        text) label="rules + text screen 80 x 50"; bench=tick_txt_bench ;;
        esac
        say "  callgrind: $name"
        valgrind --tool=callgrind --callgrind-out-file="$WORK/cg.$name" \
            --toggle-collect='*measured_passes*' "$BENCH/$bench" --passes 2000 "$name" \
            >/dev/null 2>&1 || die "callgrind $name"
        instr=$(awk '/^totals:/ { printf "%d", $2 / 2000 }' "$WORK/cg.$name")
        # CSV columns of Google Benchmark: name,iterations,real_time,cpu_time,time_unit,...,
        # then the counters median_us and p99_us last; one line for each run.
        runs=$(printf '%s\n%s\n' "$gfx" "$txt" | grep "^\"pass/${name}\"," |
            awk -F, '{ print $(NF-1), $NF }')
        p99=$(echo "$runs" | awk '{ print $2 }' | median)
        row "$label" "$(echo "$runs" | awk '{ print $1 }' | three '%.2f us')" "< 50 us" \
            "$(verdict "$(echo "$runs" | awk '{ print $1 }' | median)" '<' 50)" \
            "$instr instructions per pass (callgrind); p99 $(printf '%.2f' "$p99") us"
    done
}

# ---------------------------------------------------------------------------------------------
# Recorded games.

record_figures() {
    say "recorded games: long recordings, golden replays"
    local out
    out=$("$BENCH/record_bench" "$ROOT/tests/golden") || die "record_bench"
    section "Recorded games (fake clock)"
    local name value target verdict note
    while IFS='|' read -r name value target verdict note; do
        case $name in "#"*) continue ;; esac
        row "$name" "$(one "$value")" "$target" "$verdict" "$note"
    done <<<"$out"
}

# Network play's host on the fake transport: a pass's cost, allocations while a game runs.
net_host_figures() {
    say "network play's host on the fake transport"
    local out
    out=$("$BENCH/net_host_bench") || die "net_host_bench"
    section "Network play's host, fake transport (fake clock)"
    local name value target verdict note
    while IFS='|' read -r name value target verdict note; do
        row "$name" "$(one "$value")" "$target" "$verdict" "$note"
    done <<<"$out"
}

# A host answering a flood of asks for hosts on 127.0.0.1.
discover_figures() {
    say "a host's answers to a flood of asks for hosts"
    local out
    out=$("$BENCH/discover_bench") || die "discover_bench"
    section "Finding a host: a flood of asks on 127.0.0.1"
    local name value target verdict note
    while IFS='|' read -r name value target verdict note; do
        row "$name" "$(one "$value")" "$target" "$verdict" "$note"
    done <<<"$out"
}

# ---------------------------------------------------------------------------------------------
# One picture: the window under Xvfb, the terminal on a pty.

RUNS=5

present_figures() {
    say "one present in the window (Xvfb 1280 x 1024), $RUNS runs"
    xvfb_start 1280x1024
    local k
    for k in $(seq "$RUNS"); do
        (cd "$GAME" && "$BENCH/present_bench") >"$WORK/present.$k" || die "present_bench"
    done
    xvfb_stop
    section "One picture: the changed cells of a tick (8 cells) and the whole screen" \
        "($RUNS runs, the median of each)"
    local mode win pic label m8
    while read -r mode win pic _; do
        case $mode in 640x480 | 1280x1024) ;; *) continue ;; esac
        pic=${pic#(}
        pic=${pic%)}
        label="window $mode"
        [ "$pic" = "$mode" ] || label="$label scaled to $pic"
        # Columns: mode, window, (picture), 8 cells median / p99, whole screen median / p99.
        m8=$(cat "$WORK"/present.* | awk -v m="$mode" '$1 == m { print $4 }')
        row "$label, 8 cells" "$(echo "$m8" | three '%.3f ms')" "< 0.5 ms" \
            "$(verdict "$(echo "$m8" | median)" '<' 0.5)" "on an Xvfb screen of $win; p99 $(
                cat "$WORK"/present.* | awk -v m="$mode" '$1 == m { print $6 }' | median) ms"
        row "$label, whole screen" "$(cat "$WORK"/present.* |
            awk -v m="$mode" '$1 == m { print $7 }' | three '%.3f ms')" "" "" "p99 $(
                cat "$WORK"/present.* | awk -v m="$mode" '$1 == m { print $9 }' | median) ms"
    done < <(tail -n +2 "$WORK/present.1")

    say "terminal refreshes on a pty, $RUNS runs"
    for k in $(seq "$RUNS"); do
        "$BENCH/term_bytes" >"$WORK/term.$k" || die "term_bytes"
    done
    TERM_OUT=$(cat "$WORK/term.1")
    # tvs FIELD: that field of tmux-256color's line in every run, one a line.
    tvs() { cat "$WORK"/term.* | grep '^tmux-256color ' | tr ' ' '\n' | sed -n "s/^$1=//p"; }
    row "terminal (tmux-256color), 8 cells" "$(tvs us8 | three '%.1f us')" "" "" \
        "until the back end has written it to the pty; p99 $(tvs us8p99 | median) us"
    row "terminal (tmux-256color), whole screen" "$(tvs usfull | three '%.1f us')" "" "" \
        "p99 $(tvs usfullp99 | median) us"
}

# ---------------------------------------------------------------------------------------------
# Bytes to the terminal.

byte_figures() {
    section "Bytes to the terminal (80 x 50)"
    local term line per
    for term in tmux-256color screen xterm-256color; do
        line=$(echo "$TERM_OUT" | grep "^$term ")
        tv() { echo "$line" | tr ' ' '\n' | sed -n "s/^$1=//p"; }
        # Four snakes, all of them moving, in every tick of these.
        per=$(awk -v b="$(tv tick8)" 'BEGIN { printf "%.1f", b / 4 }')
        row "$term, 4 snakes move (8 cells)" "$(one "$per B/snake")" "<= 40 B/snake" \
            "$(verdict "$per" '<=' 40)" "$(tv tick8) B per tick, largest $(tv worst8)"
        per=$(awk -v b="$(tv tick12)" 'BEGIN { printf "%.1f", b / 4 }')
        row "$term, bright heads (12 cells)" "$(one "$per B/snake")" "<= 40 B/snake" \
            "$(verdict "$per" '<=' 40)" "$(tv tick12) B per tick, largest $(tv worst12)"
        row "$term, full repaint" "$(one "$(tv first) B")" "" "" \
            "a menu page $(tv page) B, giving the terminal back $(tv leave) B"
    done
    # The real game: its bytes per tick over the snakes alive on the screen they drew.
    local per_move
    per_move=$(awk '{ printf "%.2f\n", $1 / 125 / $4 }' "$WORK/txtgame")
    per=$(echo "$per_move" | median)
    row "coiltxt game, 4 computer players, 125 ticks/s" "$(echo "$per_move" |
        three '%.1f B/snake')" "<= 30 B/snake" "$(verdict "$per" '<=' 30)" \
        "$(awk '{ b += $1; a += $4 } END {
            printf "%.0f B/s, %.2f snakes alive (mean of %d runs), bright heads", b / NR, a / NR,
                NR }' "$WORK/txtgame")"
    row "coiltxt game, time between refreshes (1 a tick)" "$(awk '{ print $2 }' \
        "$WORK/txtgame" | three '+-%.3f ms')" "within 0.2 ms" \
        "$(verdict "$(awk '{ print $2 }' "$WORK/txtgame" | median)" '<=' 0.2)" \
        "off the median gap, read on the pty; p99 +-$(awk '{ print $3 }' "$WORK/txtgame" |
            median) ms"
}

# ---------------------------------------------------------------------------------------------
# Start-up.

start_figures() {
    section "Start-up to the whole final picture of the main menu on the screen, and the end" \
        "after the window's close (15 each)"
    local med p99 lo hi wm label start_limit
    game_copy "$WORK/start-gfx" 18=1
    for wm in none openbox; do
        say "start-up and quit of coilgfx (Xvfb 640 x 480, window manager: $wm)"
        xvfb_start 640x480
        label="no window manager"
        start_limit=50
        if [ "$wm" = openbox ]; then
            wm_start
            label="openbox"
            start_limit=40
        fi
        read -r med p99 lo hi < <("$BENCH/probe" start-gfx "$WORK/start-gfx" 15) ||
            die "probe start-gfx"
        row "coilgfx start, Xvfb 640 x 480, $label" "$lo ms|$med ms|$hi ms" "< $start_limit ms" \
            "$(verdict "$med" '<' "$start_limit")" "p99 $p99 ms"
        read -r med p99 lo hi < <("$BENCH/probe" quit-gfx "$WORK/start-gfx" 15) ||
            die "probe quit-gfx"
        row "coilgfx quit, Xvfb 640 x 480, $label" "$lo ms|$med ms|$hi ms" "< 20 ms" \
            "$(verdict "$med" '<' 20)" "p99 $p99 ms, settings saved"
        xvfb_stop
    done
    say "start-up of coiltxt (pty)"
    game_copy "$WORK/start-txt"
    read -r med p99 lo hi < <("$BENCH/probe" start-txt "$WORK/start-txt" 15) ||
        die "probe start-txt"
    row "coiltxt, 80 x 50 pty" "$lo ms|$med ms|$hi ms" "< 50 ms" "$(verdict "$med" '<' 50)" \
        "p99 $p99 ms"
}

# ---------------------------------------------------------------------------------------------
# Tick rate against the clock: the game loop on the real clock, one process per case.

RATES="5 10 20 40 64 100 128"

rate_start() {
    local n f
    for n in $RATES; do
        f=$(awk -v n="$n" 'BEGIN { printf "%d", 1000 / n + 0.5 }')
        (cd "$WORK" && "$BENCH/tick_rate" "$n" "$f" 8 >"$WORK/rate.$n.f") &
        (cd "$WORK" && "$BENCH/tick_rate" "$n" $((f * 3 / 2)) 15 >"$WORK/rate.$n.off") &
    done
}

rate_figures() {
    section "Tick rate on the real clock: game loop, 4 computer players, no back end;" \
        "F = the whole number of ms nearest 1000 / NCYCLES"
    local n f fdel0 fdel settled rate ticks want lo note
    for n in $RATES; do
        read -r n f fdel0 fdel settled rate ticks <"$WORK/rate.$n.f" || die "tick_rate $n"
        want=$(awk -v f="$f" 'BEGIN { printf "%.3f", 1000 / f }')
        lo=$(awk -v r="$rate" -v w="$want" \
            'BEGIN { d = (r - w) / w; print ((d < 0 ? -d : d) <= 0.01) }')
        case $settled in
        0.0) note="FDEL stayed at $f" ;;
        -1.0) note="FDEL still changing at the end ($fdel)" ;;
        *) note="FDEL $fdel0 -> $fdel, last change at $settled s" ;;
        esac
        row "NCYCLES $n, from FDEL $f (F)" "$(one "$rate ticks/s")" "1000/$f = $want +-1%" \
            "$([ "$lo" = 1 ] && echo ok || echo MISS)" "$note"
    done
    for n in $RATES; do
        read -r n f fdel0 fdel settled rate ticks <"$WORK/rate.$n.off" || die "tick_rate $n"
        if [ "$settled" = -1.0 ]; then
            row "NCYCLES $n, settling from FDEL $fdel0 (1.5 F)" "$(one "not in 15 s")" \
                "<= 3 s, then F" "MISS" \
                "FDEL still changing at the end ($fdel)"
        else
            want=$(awk -v f="$f" 'BEGIN { printf "%.3f", 1000 / f }')
            lo=$(awk -v r="$rate" -v w="$want" -v s="$settled" \
                'BEGIN { d = (r - w) / w; print ((d < 0 ? -d : d) <= 0.01 && s <= 3) }')
            row "NCYCLES $n, settling from FDEL $fdel0 (1.5 F)" "$(one "$settled s")" \
                "<= 3 s, then F" "$([ "$lo" = 1 ] && echo ok || echo MISS)" \
                "FDEL $fdel0 -> $fdel, then $rate ticks/s"
        fi
    done
}

# ---------------------------------------------------------------------------------------------
# Processor use of the real programs, four computer players: the main menu, a paused game, a
# game at 20 and at 128 ticks per second.

# cpu_gfx OUT: coilgfx at 1280 x 1024 with 16-pixel cells on its own X server.
cpu_gfx() {
    local out=$1 dir=$WORK/cpu-gfx pid
    game_copy "$dir" 1=20 2=50 3=4 4=4 6=16 18=4
    xvfb_start 1280x1024
    (cd "$dir" && exec ./coilgfx 2>/dev/null) &
    pid=$!
    x_wait_window coilgfx >/dev/null
    x_focus
    x_wait_pixel 8 10 '#FFFFFF'
    windows menu "$pid" "$out"
    x_key 1
    # The arena's border (dark grey) where the menu had its first letter.
    x_wait_pixel 8 10 '#555555'
    windows paused "$pid" "$out"
    x_key x
    sleep 2
    windows run20 "$pid" "$out"
    x_key Escape
    x_wait_pixel 9 460 '#FFFFFF'
    x_key Return
    x_wait_pixel 8 10 '#FFFFFF'
    x_key 3
    x_type 128
    x_key Return 1
    x_wait_pixel 8 10 '#555555'
    x_key x
    # The floor on an X server of its own, of the same size.
    local floor
    floor_x_start 1280x1024
    DISPLAY=$FLOOR_DISPLAY "$BENCH/floor_gfx" &
    floor=$!
    sleep 2
    for k in $(seq "$RUNS"); do beside "$pid" "$floor" "$CPU_SECONDS" "$out"; done
    kill "$pid" "$floor"
    wait "$pid" "$floor" 2>/dev/null
    floor_x_stop
    xvfb_stop
}

# cpu_txt OUT: coiltxt in tmux (tmux-256color).
cpu_txt() {
    local out=$1 dir=$WORK/cpu-txt pid
    game_copy "$dir" 1=20 2=50 3=4 4=4
    tmux_start tmux-256color "$dir" ./coiltxt
    pid=$(tmux_pid)
    tmux_wait_for "MAIN MENU" || fail "coiltxt: no main menu"
    windows menu "$pid" "$out"
    tmux_keys 1
    tmux_wait_row 1 "^┌─*┐$" || fail "coiltxt: no arena"
    windows paused "$pid" "$out"
    tmux_keys x
    sleep 2
    windows run20 "$pid" "$out"
    tmux_keys Escape
    tmux_wait_gone "└" || fail "coiltxt: the game did not end"
    tmux_keys Enter
    tmux_wait_for "MAIN MENU" || fail "coiltxt: no menu after the game"
    tmux_keys 3
    tmux_type 128
    tmux_keys Enter
    tmux_wait_for "(ticks/s): 128" || fail "coiltxt: speed not taken"
    tmux_keys 1
    tmux_wait_row 1 "^┌─*┐$" || fail "coiltxt: no arena at 128"
    tmux_keys x
    # The floor in a second window of the same tmux.
    local floor
    floor=$(tmux_cmd new-window -d -P -F '#{pane_pid}' "exec '$BENCH/floor_txt'")
    sleep 2
    for k in $(seq "$RUNS"); do beside "$pid" "$floor" "$CPU_SECONDS" "$out"; done
    tmux_stop
}

cpu_figures() {
    section "Processor use, percent of one core in $RUNS windows of $CPU_SECONDS s, four" \
        "computer players (the scheduler's count; /proc/PID/stat, in clock ticks, in the notes)"
    local prog state target limit label col
    for prog in coilgfx coiltxt; do
        [ -s "$WORK/cpu.$prog" ] || die "no processor figures for $prog"
        for state in menu paused run20 run128; do
            case $state in
            menu) label="main menu"; limit=0.3 ;;
            paused) label="paused game"; limit=0.3 ;;
            run20) label="game at 20 ticks/s"; limit=1 ;;
            run128) label="game at 128 ticks/s"; limit=5 ;;
            esac
            [ "$prog" = coilgfx ] && label="$label, 1280 x 1024"
            col() { awk -v s="$state" -v c="$1" '$1 == s { print $c }' "$WORK/cpu.$prog"; }
            row "$prog, $label" "$(col 3 | three '%.3f %%')" "< $limit %" \
                "$(verdict "$(col 3 | median)" '<' "$limit")" "stat: $(col 2 |
                    three '%.2f' | tr '|' ' ') % (min median max)"
        done
    done
}

# The game at 128 ticks per second (125 achieved) beside its floor, window after window over
# the same seconds: context switches and write calls per tick, processor use against the
# floor's by the medians of the windows.
floor_figures() {
    section "At 125 ticks per second, four computer players, beside the floor over the same" \
        "seconds, $RUNS windows of $CPU_SECONDS s (/proc; processor from the scheduler's count)"
    local prog where per ratio run floor
    for prog in coiltxt coilgfx; do
        grep -q '^run128 ' "$WORK/cpu.$prog" || die "no figures at 128 for $prog"
        grep -q '^floor128 ' "$WORK/cpu.$prog" || die "no floor figures for $prog"
        # Columns after the name: stat, sched, wakeups, preemptions and writes per second.
        run() { awk -v c="$1" -v d="${2:-1}" '$1 == "run128" { print $c / d }' "$WORK/cpu.$prog"; }
        floor() {
            awk -v c="$1" -v d="${2:-1}" '$1 == "floor128" { print $c / d }' "$WORK/cpu.$prog"
        }
        where="tmux-256color"
        [ "$prog" = coilgfx ] && where="Xvfb 1280 x 1024"
        per=$(run 4 125 | median)
        row "$prog ($where), wakeups per tick" "$(run 4 125 | three '%.2f')" "<= 1.5" \
            "$(verdict "$per" '<=' 1.5)" "floor $(floor 4 125 | three '%.2f' | tr '|' ' ')"
        if [ "$prog" = coiltxt ]; then
            per=$(run 6 125 | median)
            row "coiltxt, write calls per tick (one refresh each)" "$(run 6 125 | three '%.2f')" \
                "<= 1" "$(verdict "$per" '<=' 1.02)" "floor $(floor 6 125 | three '%.2f' |
                    tr '|' ' ')"
        fi
        row "$prog, processor" "$(run 3 | three '%.3f %%')" "" "" ""
        row "floor beside $prog, processor" "$(floor 3 | three '%.3f %%')" "" "" ""
        ratio=$(awk -v a="$(run 3 | median)" -v b="$(floor 3 | median)" \
            'BEGIN { printf "%.2f", (b > 0 ? a / b : 99) }')
        row "$prog against the floor, ratio of the medians" "$(one "$ratio x")" "<= 1.5 x" \
            "$(verdict "$ratio" '<=' 1.5)" "ratios of single windows $(paste -d' ' <(run 3) \
                <(floor 3) | awk '{ printf "%.2f\n", ($2 > 0 ? $1 / $2 : 99) }' |
                three '%.2f' | tr '|' ' ') (min median max)"
    done
}

# ---------------------------------------------------------------------------------------------
# Game controllers: four virtual controllers in one process on a virtual X server.

pads_figures() {
    say "game controllers: keys without loss and the processor use of reading them (a minute)"
    xvfb_start 640x480
    local out
    out=$("$BENCH/pads_rate") || die "pads_rate"
    xvfb_stop
    section "Game controllers (coilgfx, SDL's virtual controllers)"
    local best
    # The rate of presses per controller up to which no run lost one, at 10 and at 125 ticks/s.
    best=$(echo "$out" | awk '$1 ~ /^[0-9]+$/ {
            if ($5 > 0) lost[$2] = 1
            else if (!lost[$2]) n[$2] = $1
        }
        END { m = -1; for (t in n) if (m < 0 || n[t] + 0 < m) m = n[t] + 0; print m }')
    row "presses a second per controller, none lost" "$(one "$best")" "" "" \
        "four controllers at once: $((best * 4)) presses a second in all"
    local label cpu
    for label in "no controller" "one controller"; do
        cpu=$(echo "$out" | grep "^cpu $label ")
        row "processor use of the waits, $label" "||" "" "" \
            "$(echo "$cpu" | awk '{ printf "menu %s %%, paused game %s %%, game at 20 ticks/s %s %%",
                $5, $8, $11 }'), nothing drawn"
    done
}

# ---------------------------------------------------------------------------------------------

[ -x "$BENCH/tick_gfx_bench" ] || die "no benchmarks in $BENCH (is libbenchmark-dev installed?)"
: >"$ROWS"

tick_figures
record_figures
net_host_figures
discover_figures
present_figures
start_figures

say "tick rates, processor use and a coiltxt game, side by side (about a minute)"
rate_start
game_copy "$WORK/txt-game" 1=128 2=8 3=4 4=4
for k in $(seq "$RUNS"); do "$BENCH/probe" txt-game "$WORK/txt-game" 5 || exit 1; done \
    >"$WORK/txtgame" &
(cpu_txt "$WORK/cpu.coiltxt") &
cpu_gfx "$WORK/cpu.coilgfx"
wait

byte_figures
rate_figures
cpu_figures
pads_figures
floor_figures
net_figures

say "a browser joining a coilgfx host (about half a minute)"
bash "$ROOT/bench/web_join.sh" "$BUILD" >>"$ROWS" || say "the browser's figures failed"

# The table.
awk -F'|' '
    /^# / {
        printf "\n%s\n", substr($0, 3)
        next
    }
    { printf "  %-48s %-13s %-13s %-13s %-20s %-5s %s\n", $1, $2, $3, $4, $5, $6, $7 }
' "$ROWS" | {
    printf '%-50s %-13s %-13s %-13s %-20s %-5s %s\n' "figure" "min" "median" "max" "target" "" \
        "notes"
    cat
}
