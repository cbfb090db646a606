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
    python3 - "$1" <<'PY'
import struct, sys
b = open(sys.argv[1], "rb").read()
p = 8 + 2 + 1 + 2 + 4 + 8
for _ in range(4):
    p += 1 + b[p]
p += 3 + 6 + 1 + 2 + 2 + 4 + 1 + 4 + 4 + 2 + 1 + 4 * 6
def count():
    global p
    v, s = 0, 0
    while True:
        c = b[p]; p += 1
        v |= (c & 0x7F) << s; s += 7
        if not c & 0x80:
            return v
cells = 81 * 61
while cells > 0:
    cells -= count()
    p += 1
n = struct.unpack_from("<I", b, p)[0]
p += 4
end = p + n
while p < end:
    v = count()
    if v % 2:
        for c in b[p:p + v // 2]:
            print("%02x" % c)
        p += v // 2
PY
}

# The tmux screen of the program in use but for the end screen's last line, which says what
# Enter does there: on a client it waits for the host's next game.
net_screen() { tmux_screen | grep -v "Press Enter"; }
