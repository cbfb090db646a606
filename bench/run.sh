#!/bin/bash
# Every figure of the game in one table: what a tick costs, what a picture costs in the window
# and in the terminal, start-up time, the tick rate against the clock, and processor use of the
# real programs. `make bench` runs it; it takes a few minutes. Progress goes to stderr, the table
# to stdout.
#   bench/run.sh [BUILD-DIR]        (default: build)
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
BENCH=$BUILD/bench
GAME=$BUILD/game
. "$ROOT/tests/e2e/lib_x.sh"
. "$ROOT/tests/e2e/lib_tmux.sh"

WORK=$(mktemp -d)
ROWS=$WORK/rows
cleanup() {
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
#   name | median | p99 | target | verdict | note
section() { echo "# $*" >>"$ROWS"; }
row() { printf '%s|%s|%s|%s|%s|%s\n' "$1" "$2" "$3" "$4" "$5" "${6:-}" >>"$ROWS"; }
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
xvfb_start() { x_server "$1" -br || die "$X_ERROR"; }
xvfb_stop() { x_stop; }

# Processor time of a process so far: clock ticks (utime + stime of /proc/PID/stat) and
# nanoseconds (the scheduler's count, /proc/PID/task/*/schedstat).
cpu_now() {
    local stat ns=0 t
    stat=$(sed 's/.*) //' "/proc/$1/stat") || return 1
    for t in /proc/"$1"/task/*/schedstat; do
        ns=$((ns + $(cut -d' ' -f1 "$t")))
    done
    # After the ")": field 1 is the state, so utime and stime are fields 12 and 13.
    echo "$stat" | awk -v ns="$ns" '{ print $12 + $13, ns }'
}

# cpu_use PID SECONDS: percent of one core over that time, from /proc/PID/stat, and the same
# from the scheduler's nanoseconds: "STAT SCHED".
cpu_use() {
    local hz t0 n0 w0 t1 n1 w1
    hz=$(getconf CLK_TCK)
    read -r t0 n0 < <(cpu_now "$1")
    w0=$(date +%s%N)
    sleep "$2"
    read -r t1 n1 < <(cpu_now "$1")
    w1=$(date +%s%N)
    awk -v t="$((t1 - t0))" -v n="$((n1 - n0))" -v w="$((w1 - w0))" -v hz="$hz" \
        'BEGIN { printf "%.2f %.3f\n", 100 * t / hz / (w / 1e9), 100 * n / w }'
}

CPU_SECONDS=10

# ---------------------------------------------------------------------------------------------
# One pass of a running game.

tick_figures() {
    say "one pass of a game: Google Benchmark"
    local gfx txt
    # Five runs of each; the medians of their medians and 99th percentiles.
    local opts=(--benchmark_min_time=0.5 --benchmark_repetitions=5
        --benchmark_report_aggregates_only=true --benchmark_format=csv)
    gfx=$("$BENCH/tick_gfx_bench" "${opts[@]}" 2>/dev/null) || die "tick_gfx_bench"
    txt=$("$BENCH/tick_txt_bench" "${opts[@]}" 2>/dev/null) || die "tick_txt_bench"
    section "One pass of a game, four computer players: tick and input stage" \
        "(fake clock, no back end)"
    local name label bench instr med p99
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
        # then the counters median_us and p99_us last.
        read -r med p99 < <(printf '%s\n%s\n' "$gfx" "$txt" | grep "^\"pass/${name}_median\"" |
            awk -F, '{ print $(NF-1), $NF }')
        row "$label" "$(printf '%.2f us' "$med")" "$(printf '%.2f us' "$p99")" "< 50 us" \
            "$(verdict "$med" '<' 50)" "$instr instructions per pass (callgrind)"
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
        row "$name" "$value" "" "$target" "$verdict" "$note"
    done <<<"$out"
}

# ---------------------------------------------------------------------------------------------
# One picture: the window under Xvfb, the terminal on a pty.

present_figures() {
    say "one present in the window (Xvfb 1280 x 1024)"
    xvfb_start 1280x1024
    local out
    out=$(cd "$GAME" && "$BENCH/present_bench") || die "present_bench"
    xvfb_stop
    section "One picture: the changed cells of a tick (8 cells) and the whole screen"
    local mode win pic m8 p8 mw pw label
    while read -r mode win pic m8 _ p8 mw _ pw; do
        case $mode in 640x480 | 1280x1024) ;; *) continue ;; esac
        pic=${pic#(}
        pic=${pic%)}
        label="window $mode"
        [ "$pic" = "$mode" ] || label="$label scaled to $pic"
        row "$label, 8 cells" "$m8 ms" "$p8 ms" "< 0.5 ms" "$(verdict "$m8" '<' 0.5)" \
            "on an Xvfb screen of $win"
        row "$label, whole screen" "$mw ms" "$pw ms" "" ""
    done < <(echo "$out" | tail -n +2)

    say "terminal refreshes on a pty"
    TERM_OUT=$("$BENCH/term_bytes") || die "term_bytes"
    local line
    line=$(echo "$TERM_OUT" | grep '^tmux-256color ')
    tv() { echo "$line" | tr ' ' '\n' | sed -n "s/^$1=//p"; }
    row "terminal (tmux-256color), 8 cells" "$(tv us8) us" "$(tv us8p99) us" "" "" \
        "until curses has written it to the pty"
    row "terminal (tmux-256color), whole screen" "$(tv usfull) us" "$(tv usfullp99) us" "" ""
}

# ---------------------------------------------------------------------------------------------
# Bytes to the terminal.

byte_figures() {
    section "Bytes to the terminal (80 x 50)"
    local term line per
    for term in tmux-256color screen xterm-256color; do
        line=$(echo "$TERM_OUT" | grep "^$term ")
        tv() { echo "$line" | tr ' ' '\n' | sed -n "s/^$1=//p"; }
        per=$(awk -v b="$(tv tick8)" 'BEGIN { printf "%.1f", b / 4 }')
        row "$term, 4 snakes move (8 cells)" "$per B/snake" "" "<= 40 B/snake" \
            "$(verdict "$per" '<=' 40)" "$(tv tick8) B per tick, largest $(tv worst8)"
        per=$(awk -v b="$(tv tick12)" 'BEGIN { printf "%.1f", b / 4 }')
        row "$term, bright heads (12 cells)" "$per B/snake" "" "<= 40 B/snake" \
            "$(verdict "$per" '<=' 40)" "$(tv tick12) B per tick, largest $(tv worst12)"
        row "$term, full repaint" "$(tv first) B" "" "" "" \
            "a menu page $(tv page) B, giving the terminal back $(tv leave) B"
    done
    local bps
    bps=$(awk '{ print $1 }' "$WORK/txtgame")
    per=$(awk -v b="$bps" 'BEGIN { printf "%.1f", b / 20 / 4 }')
    row "coiltxt game, 4 computer players, 20 ticks/s" "$per B/snake" "" "<= 40 B/snake" \
        "$(verdict "$per" '<=' 40)" \
        "$(awk -v b="$bps" 'BEGIN { printf "%.0f B/s, %.0f B per tick", b, b / 20 }'), bright heads"
}

# ---------------------------------------------------------------------------------------------
# Start-up.

start_figures() {
    section "Start-up to the main menu on the screen (15 starts)"
    local med p99 lo hi
    say "start-up of coilgfx (Xvfb 640 x 480)"
    game_copy "$WORK/start-gfx" 18=1
    xvfb_start 640x480
    read -r med p99 lo hi < <("$BENCH/probe" start-gfx "$WORK/start-gfx" 15) ||
        die "probe start-gfx"
    xvfb_stop
    row "coilgfx, Xvfb 640 x 480" "$med ms" "$p99 ms" "< 50 ms" "$(verdict "$med" '<' 50)" \
        "fastest $lo ms"
    say "start-up of coiltxt (pty)"
    game_copy "$WORK/start-txt"
    read -r med p99 lo hi < <("$BENCH/probe" start-txt "$WORK/start-txt" 15) ||
        die "probe start-txt"
    row "coiltxt, 80 x 50 pty" "$med ms" "$p99 ms" "< 50 ms" "$(verdict "$med" '<' 50)" \
        "fastest $lo ms"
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
        row "NCYCLES $n, from FDEL $f (F)" "$rate ticks/s" "" "1000/$f = $want +-1%" \
            "$([ "$lo" = 1 ] && echo ok || echo MISS)" "$note"
    done
    for n in $RATES; do
        read -r n f fdel0 fdel settled rate ticks <"$WORK/rate.$n.off" || die "tick_rate $n"
        if [ "$settled" = -1.0 ]; then
            row "NCYCLES $n, settling from FDEL $fdel0 (1.5 F)" "not in 15 s" "" \
                "<= 3 s, then F" "MISS" \
                "FDEL still changing at the end ($fdel)"
        else
            want=$(awk -v f="$f" 'BEGIN { printf "%.3f", 1000 / f }')
            lo=$(awk -v r="$rate" -v w="$want" -v s="$settled" \
                'BEGIN { d = (r - w) / w; print ((d < 0 ? -d : d) <= 0.01 && s <= 3) }')
            row "NCYCLES $n, settling from FDEL $fdel0 (1.5 F)" "$settled s" "" \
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
    echo "menu $(cpu_use "$pid" "$CPU_SECONDS")" >>"$out"
    x_key 1
    # The arena's border (dark grey) where the menu had its first letter.
    x_wait_pixel 8 10 '#555555'
    echo "paused $(cpu_use "$pid" "$CPU_SECONDS")" >>"$out"
    x_key x
    sleep 2
    echo "run20 $(cpu_use "$pid" "$CPU_SECONDS")" >>"$out"
    x_key Escape
    x_wait_pixel 9 460 '#FFFFFF'
    x_key Return
    x_wait_pixel 8 10 '#FFFFFF'
    x_key 3
    x_type 128
    x_key Return 1
    x_wait_pixel 8 10 '#555555'
    x_key x
    sleep 2
    echo "run128 $(cpu_use "$pid" "$CPU_SECONDS")" >>"$out"
    kill "$pid"
    wait "$pid" 2>/dev/null
    xvfb_stop
}

# cpu_txt OUT: coiltxt in tmux (tmux-256color).
cpu_txt() {
    local out=$1 dir=$WORK/cpu-txt pid
    game_copy "$dir" 1=20 2=50 3=4 4=4
    tmux_start tmux-256color "$dir" ./coiltxt
    pid=$(tmux_pid)
    tmux_wait_for "MAIN MENU" || fail "coiltxt: no main menu"
    echo "menu $(cpu_use "$pid" "$CPU_SECONDS")" >>"$out"
    tmux_keys 1
    tmux_wait_row 1 "^┌─*┐$" || fail "coiltxt: no arena"
    echo "paused $(cpu_use "$pid" "$CPU_SECONDS")" >>"$out"
    tmux_keys x
    sleep 2
    echo "run20 $(cpu_use "$pid" "$CPU_SECONDS")" >>"$out"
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
    sleep 2
    echo "run128 $(cpu_use "$pid" "$CPU_SECONDS")" >>"$out"
    tmux_stop
}

cpu_figures() {
    section "Processor use, percent of one core over $CPU_SECONDS s, four computer players" \
        "(/proc/PID/stat; the scheduler's own count in the notes)"
    local prog state stat sched target limit label
    for prog in coilgfx coiltxt; do
        [ -s "$WORK/cpu.$prog" ] || die "no processor figures for $prog"
        while read -r state stat sched; do
            case $state in
            menu) label="main menu"; limit=0.3 ;;
            paused) label="paused game"; limit=0.3 ;;
            run20) label="game at 20 ticks/s"; limit=1 ;;
            run128) label="game at 128 ticks/s"; limit=5 ;;
            esac
            [ "$prog" = coilgfx ] && label="$label, 1280 x 1024"
            row "$prog, $label" "$stat %" "" "< $limit %" "$(verdict "$stat" '<' "$limit")" \
                "scheduler: $sched %"
        done <"$WORK/cpu.$prog"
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
    row "presses a second per controller, none lost" "$best" "" "" "" \
        "four controllers at once: $((best * 4)) presses a second in all"
    local label cpu
    for label in "no controller" "one controller"; do
        cpu=$(echo "$out" | grep "^cpu $label ")
        row "processor use of the waits, $label" \
            "$(echo "$cpu" | awk '{ printf "%s/%s/%s %%", $5, $8, $11 }')" "" "" "" \
            "menu / paused game / game at 20 ticks/s, nothing drawn"
    done
}

# ---------------------------------------------------------------------------------------------

[ -x "$BENCH/tick_gfx_bench" ] || die "no benchmarks in $BENCH (is libbenchmark-dev installed?)"
: >"$ROWS"

tick_figures
record_figures
present_figures
start_figures

say "tick rates, processor use and a coiltxt game, side by side (about a minute)"
rate_start
game_copy "$WORK/txt-game" 1=20 2=50 3=4 4=4
"$BENCH/probe" txt-game "$WORK/txt-game" 5 >"$WORK/txtgame" &
(cpu_txt "$WORK/cpu.coiltxt") &
cpu_gfx "$WORK/cpu.coilgfx"
wait

byte_figures
rate_figures
cpu_figures
pads_figures

# The table.
awk -F'|' '
    /^# / {
        printf "\n%s\n", substr($0, 3)
        next
    }
    { printf "  %-48s %-15s %-10s %-22s %-5s %s\n", $1, $2, $3, $4, $5, $6 }
' "$ROWS" | {
    printf '%-50s %-15s %-10s %-22s %-5s %s\n' "figure" "median" "p99" "target" "" "notes"
    cat
}
