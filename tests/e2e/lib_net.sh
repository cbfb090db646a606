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

# The key bytes of a recording's passes, one per line as hex.
stream_keys() {
    python3 "$(dirname "${BASH_SOURCE[0]}")/recfile.py" keys "$1"
}
