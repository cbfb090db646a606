# Helpers of the network tests.

# Each program of a test runs in a terminal of its own, named NAME: SOCK_BASE names the tmux
# servers, ROOT/NAME is the program's game folder, DIRS keeps each terminal's folder.
# use NAME: the tmux functions act on that program's terminal from now on.
use() {
    TMUX_SOCK="$SOCK_BASE-$1"
    TMUX_DIR=${DIRS[$1]-}
}
# start NAME COMMAND...: COMMAND in a new terminal for NAME, in its game folder.
start() {
    local name=$1
    shift
    use "$name"
    TMUX_DIR=""
    tmux_start tmux-256color "$ROOT/$name" "$@"
    DIRS[$name]=$TMUX_DIR
}

# start_host NAME [ARG...]: coiltxt hosting on 127.0.0.1:PORT in NAME's terminal (with the
# arguments given), once its main menu shows; status 1 when it does not within WAIT seconds.
# PORT is picked at random below the range the system hands out to sockets that ask for no
# port in particular (a relay's, the clients'), and picked again while a test run at the same
# time holds it: a port worked out from the process id is the next test's next port.
_host_up() { _tmux_screen_has "MAIN MENU" || _tmux_screen_has "cannot listen on UDP port"; }
start_host() {
    local name=$1 try
    shift
    for try in 1 2 3 4 5; do
        PORT=$((20000 + RANDOM % 12000))
        start "$name" ./coiltxt --host "127.0.0.1:$PORT" "$@"
        tmux_poll "${WAIT:-20}" _host_up || return 1
        _tmux_screen_has "MAIN MENU" && return 0
    done
    return 1
}

# The key bytes of a recording's passes, one per line as hex.
stream_keys() {
    python3 "$(dirname "${BASH_SOURCE[0]}")/recfile.py" keys "$1"
}

# The tmux screen of the program in use but for the end screen's last line, which says what
# Enter does there (on a client it waits for the host's next game), and the client's own
# player at the end of the scores' row.
net_screen() { tmux_screen | grep -v "Press Enter" | sed -E 's/ *you: (player [1-4]|watching)$//'; }
