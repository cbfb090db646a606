#!/bin/bash
# Network play's figures: a coiltxt host in tmux and clients without a screen (build/netpeer).
#   - per client, the bytes a second each way with UDP's and IP's headers (ENet's own counters
#     of UDP payload, plus 28 bytes a datagram), at 20 and at 128 ticks a second, one seated
#     client steering;
#   - the delay from a client's key to the pass that carries it back to that client;
#   - the host's processor use and wakeups per tick at 128 ticks a second with 0, 3 and 16
#     clients watching. 16 clients need 16 addresses (ENet lets 4 in from one): they run in a
#     network namespace of their own with the host, from 127.0.0.2 .. 127.0.0.17 of its
#     loopback, which needs root; without it those rows say so.
# bench/run.sh sources this file and calls net_figures; run alone, it prints its own rows:
#   bench/net.sh [BUILD-DIR]
# Everything is sent to 127.0.0.1, of the machine or of the namespace made here (deleted at the
# end); every client ends by itself after its --seconds.

NET_SECONDS=${NET_SECONDS:-10}
NET_NS=

# net_usage PID SECONDS: "CPU% WAKEUPS/s" over that time, from the scheduler's count and the
# voluntary context switches of every thread.
net_usage() {
    local t0 t1 a0 a1 v0 v1
    net_counts() {
        local ns=0 v=0 t
        for t in /proc/"$1"/task/*; do
            ns=$((ns + $(cut -d' ' -f1 "$t/schedstat")))
            v=$((v + $(awk '/^voluntary_ctxt_switches/ { print $2 }' "$t/status")))
        done
        echo "$ns $v"
    }
    read -r a0 v0 < <(net_counts "$1")
    t0=$(date +%s%N)
    sleep "$2"
    read -r a1 v1 < <(net_counts "$1")
    t1=$(date +%s%N)
    awk -v a=$((a1 - a0)) -v v=$((v1 - v0)) -v t=$((t1 - t0)) \
        'BEGIN { printf "%.3f %.1f\n", 100 * a / t, v / (t / 1e9) }'
}

# A copy of the game folder: LINE=VALUE of the settings file.
net_game_copy() {
    local dir=$1
    shift
    rm -rf "$dir"
    cp -r "$GAME" "$dir"
    local set
    for set in "$@"; do
        sed -i "${set%%=*}s/.*/${set#*=}\r/" "$dir/coil.cfg"
    done
}

net_field() { tr ' ' '\n' <"$1" | sed -n "s/^$2=//p"; }
net_greeted() { grep -qx welcomed "$1"; }

# net_traffic RATE OUT: one seated client steering (seat 4, keys 8465) for NET_SECONDS.
net_traffic() {
    local rate=$1 out=$2 dir=$WORK/net-traffic port=$((21000 + $$ % 20000))
    net_game_copy "$dir" 1="$rate" 3=4 4=3
    tmux_start tmux-256color "$dir" ./coiltxt --host 127.0.0.1:$port
    tmux_wait_for "MAIN MENU" || die "network: no main menu on the host"
    "$BUILD/netpeer" watch 127.0.0.1:$port --seconds $((NET_SECONDS + 3)) --window 2 \
        --press 8465 >"$out" 2>"$out.err" &
    local peer=$!
    tmux_poll 5 net_greeted "$out.err" || die "network: the client was not greeted"
    tmux_keys 1
    wait "$peer"
    tmux_stop
}

# net_host_load CLIENTS OUT: "CPU% WAKEUPS/s" of a host at 128 ticks a second, four computer
# players, with that many clients watching.
net_host_load() {
    local n=$1 out=$2 dir=$WORK/net-load port=7373 run=() i pids=()
    [ -n "$NET_NS" ] && run=(ip netns exec "$NET_NS")
    net_game_copy "$dir" 1=128 3=4 4=4
    tmux_start tmux-256color "$dir" "${run[@]}" ./coiltxt --host 127.0.0.1:$port
    tmux_wait_for "MAIN MENU" || die "network: no main menu on the loaded host"
    local pid
    pid=$(tmux_pid)
    for ((i = 0; i < n; ++i)); do
        local from=()
        [ -n "$NET_NS" ] && from=(--from "127.0.0.$((i + 2))")
        "${run[@]}" "$BUILD/netpeer" watch 127.0.0.1:$port --seconds $((NET_SECONDS + 6)) \
            "${from[@]}" --name "w$i" >"$WORK/net-w$i" 2>"$WORK/net-w$i.err" &
        pids+=($!)
        tmux_poll 5 net_greeted "$WORK/net-w$i.err" || die "network: client $i was not greeted"
    done
    tmux_keys 1
    tmux_wait_row 1 "^┌─*┐$" || die "network: no arena on the loaded host"
    tmux_keys x
    sleep 2
    net_usage "$pid" "$NET_SECONDS" >"$out"
    for i in "${pids[@]}"; do wait "$i"; done
    for ((i = 0; i < n; ++i)); do
        [ "$(net_field "$WORK/net-w$i" went)" = 0 ] || die "network: client $i was dropped"
    done
    tmux_stop
}

net_figures() {
    say "network play: bandwidth and key delay at 20 and 128 ticks/s, host load with 0/3/16 clients"
    [ -x "$BUILD/netpeer" ] || die "no netpeer in $BUILD"
    section "Network play: coiltxt host in tmux, clients without a screen (netpeer), loopback;" \
        "input delay D = 60 ms"
    local rate tick dp aim f up down upd downd med max
    for rate in 20 128; do
        net_traffic "$rate" "$WORK/net-traffic.$rate"
        f=$WORK/net-traffic.$rate
        # The game's own tick: whole milliseconds nearest 1000 / NCYCLES.
        tick=$(awk -v r="$rate" 'BEGIN { printf "%d", 1000 / r + 0.5 }')
        up=$(awk -v b="$(net_field "$f" sent_Bps)" -v d="$(net_field "$f" sent_dgps)" \
            'BEGIN { printf "%.0f", b + 28 * d }')
        down=$(awk -v b="$(net_field "$f" received_Bps)" -v d="$(net_field "$f" received_dgps)" \
            'BEGIN { printf "%.0f", b + 28 * d }')
        local limit=3000
        [ "$rate" = 128 ] && limit=12000
        row "client -> host, $rate ticks/s" "$up B/s" "" "<= $((limit / 1000)) KB/s" \
            "$(verdict "$up" '<=' "$limit")" "$(net_field "$f" sent_dgps) datagrams/s; keys, \
ENet's acknowledgements and the pass acknowledged each second"
        row "host -> client, $rate ticks/s" "$down B/s" "" "<= $((limit / 1000)) KB/s" \
            "$(verdict "$down" '<=' "$limit")" "$(net_field "$f" received_dgps) datagrams/s, \
$(net_field "$f" pass_rate) passes/s"
        # D in whole passes, as the host rounds it up; the round trip on loopback is well
        # under a millisecond.
        dp=$(((60 * rate + 999) / 1000))
        aim=$(((dp + 1) * tick + 1))
        med=$(net_field "$f" turn_ms)
        max=$(net_field "$f" turn_ms_max)
        row "key to the pass that turns, $rate ticks/s" "$med ms" "$max ms" "<= $aim ms" \
            "$(verdict "$med" '<=' "$aim")" "$(net_field "$f" turns) keys; D = $dp passes of \
$tick ms, + 1 tick + round trip; the screen shows it when the next pass is in (jitter buffer)"
    done

    if [ "$(id -u)" = 0 ] && ip netns list >/dev/null 2>&1; then
        NET_NS=coil-bench-$$
        ip netns add "$NET_NS" || die "network: cannot make a namespace"
        ip -n "$NET_NS" link set lo up
    fi
    local n cpu wake base=
    for n in 0 3 16; do
        if [ "$n" = 16 ] && [ -z "$NET_NS" ]; then
            row "host at 125 ticks/s, 16 clients" "not run" "" "" "" \
                "16 addresses need a network namespace (root)"
            continue
        fi
        say "  host with $n clients"
        net_host_load "$n" "$WORK/net-load.$n"
        read -r cpu wake <"$WORK/net-load.$n"
        local per
        per=$(awk -v w="$wake" 'BEGIN { printf "%.2f", w / 125 }')
        if [ "$n" = 0 ]; then
            base=$cpu
            row "host at 125 ticks/s, no client: processor" "$cpu %" "" "" "" \
                "four computer players, coiltxt in tmux"
            row "host at 125 ticks/s, no client: wakeups per tick" "$per" "" "<= 1.1" \
                "$(verdict "$per" '<=' 1.1)" "$wake wakeups/s"
        else
            local ratio
            ratio=$(awk -v a="$cpu" -v b="$base" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 99) }')
            row "host at 125 ticks/s, $n clients: processor" "$cpu %" "" "<= 2 x no client" \
                "$(verdict "$ratio" '<=' 2)" "$ratio x; wakeups per tick $per; on loopback the \
kernel's delivery to each client, its wakeup included, is counted to the host"
        fi
    done
    [ -n "$NET_NS" ] && ip netns del "$NET_NS"
    NET_NS=
}

# Alone: the network rows only.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -u
    ROOT=$(cd "$(dirname "$0")/.." && pwd)
    BUILD=$(cd "${1:-$ROOT/build}" && pwd)
    GAME=$BUILD/game
    . "$ROOT/tests/e2e/lib_tmux.sh"
    WORK=$(mktemp -d)
    ROWS=$WORK/rows
    : >"$ROWS"
    trap 'tmux_stop; [ -n "$NET_NS" ] && ip netns del "$NET_NS"; rm -rf "$WORK"' EXIT
    say() { echo "bench: $*" >&2; }
    die() {
        echo "bench: FAILED: $*" >&2
        exit 1
    }
    section() { echo "# $*" >>"$ROWS"; }
    row() { printf '%s|%s|%s|%s|%s|%s\n' "$1" "$2" "$3" "$4" "$5" "${6:-}" >>"$ROWS"; }
    verdict() { awk -v v="$1" -v l="$3" -v op="$2" 'BEGIN {
        ok = (op == "<" && v < l) || (op == "<=" && v <= l); print (ok ? "ok" : "MISS") }'; }
    net_figures
    awk -F'|' '/^# / { printf "\n%s\n", substr($0, 3); next }
        { printf "  %-48s %-12s %-10s %-18s %-5s %s\n", $1, $2, $3, $4, $5, $6 }' "$ROWS"
fi
