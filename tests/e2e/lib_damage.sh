# Damage done to one file of a game folder, for the bad-file tests. Source it from a test script:
#
#   . "$(dirname "$0")/lib_damage.sh"
#   damage cut coil.cfg          # in the current folder
#   damage longline:7 coil.cfg   # line 7 becomes a line of 1 MiB
#   damage garbage+check coilpg0.txt   # and its check file is made anew to match
#
# Kinds (an argument after ':' where one is taken; LINE counts from 1):
#   missing                 the file is removed
#   empty                   the file holds nothing
#   noperm                  nobody may read it (see run_unprivileged for a root user)
#   folder                  a folder of that name stands in its place
#   fifo                    a named pipe stands in its place (nobody writes to it)
#   full                    a link to /dev/full stands in its place: writing fails as on a full
#                           disk
#   cut[:LINE]              the file ends in the middle of line LINE (default: the middle line)
#   garbage                 4 KiB of random bytes (always the same ones)
#   longline[:LINE[:UNIT]]  line LINE (default: the middle line) becomes 1 MiB of UNIT repeated
#                           (default "x"; "_" in UNIT stands for a blank)
#   letters:LINE            the first number on line LINE becomes "abc"
#   cr                      every CR LF becomes a lone CR
#   nofinal                 the last line end is taken away
# "+check" after the kind makes the file's check file anew from the damaged file, as if someone
# had edited the file on purpose; the check then passes and the reading itself is what is tested.
# MKCHECK names the check-file maker for that.

damage() {
    local damage=$1 file=$2 remake=0
    case $damage in *+check) remake=1; damage=${damage%+check} ;; esac
    case $damage in
        missing) rm -rf -- "$file" ;;
        empty) rm -rf -- "$file" && : >"$file" ;;
        noperm) chmod 000 -- "$file" ;;
        folder) rm -rf -- "$file" && mkdir -- "$file" ;;
        fifo) rm -rf -- "$file" && mkfifo -- "$file" ;;
        full) rm -rf -- "$file" && ln -s /dev/full "$file" ;;
        *) python3 - "$damage" "$file" <<'PY' || return 1
import random, re, sys
damage, name = sys.argv[1], sys.argv[2]
kind, *args = damage.split(":")
data = open(name, "rb").read()
lines = data.split(b"\n")  # each piece but the last still ends with its CR, if any

def line_no(i):
    return int(args[i]) - 1 if len(args) > i and args[i] else len(lines) // 2

if kind == "cut":
    n = line_no(0)
    start = sum(len(l) + 1 for l in lines[:n])
    text = lines[n].rstrip(b"\r")
    data = data[:start + max(1, len(text) // 2)]
elif kind == "garbage":
    rng = random.Random(1)
    data = bytes(rng.randrange(256) for _ in range(4096))
elif kind == "longline":
    n = line_no(0)
    unit = args[1].replace("_", " ").encode() if len(args) > 1 else b"x"
    cr = b"\r" if lines[n].endswith(b"\r") else b""
    lines[n] = (unit * (1048576 // len(unit) + 1))[:1048576] + cr
    data = b"\n".join(lines)
elif kind == "letters":
    n = line_no(0)
    lines[n] = re.sub(rb"[0-9]+", b"abc", lines[n], count=1)
    data = b"\n".join(lines)
elif kind == "cr":
    data = data.replace(b"\r\n", b"\r")
elif kind == "nofinal":
    data = data.removesuffix(b"\n").removesuffix(b"\r")
else:
    sys.exit("unknown damage " + damage)
open(name, "wb").write(data)
PY
            ;;
    esac
    if [ "$remake" = 1 ]; then
        "$MKCHECK" "$file" "${file%.txt}.chk" || return 1
    fi
}

# unprivileged_prefix: what to put before a command so that file permissions bind it: nothing
# for an ordinary user, setpriv to the user nobody for root (root reads every file whatever its
# permissions; the files must then belong to nobody). Fails when neither is possible.
unprivileged_prefix() {
    [ "$(id -u)" != 0 ] && return 0
    command -v setpriv >/dev/null && id nobody >/dev/null 2>&1 || return 1
    echo "setpriv --reuid=nobody --regid=$(id -gn nobody) --clear-groups --"
}

# report PROGRAM CODE NAME: a pattern of the program's one-line report on a failure of that file.
report() {
    local meaning
    case $2 in
        2) meaning="file not found" ;; 3) meaning="path not found" ;; 5) meaning="access denied" ;;
        100) meaning="read past end of file" ;; 101) meaning="disk write error" ;;
        106) meaning="invalid numeric format" ;;
    esac
    echo "$1: I/O error $2 ($meaning): +([a-z ]) \"$3\""
}

# What the settings file of game folder $G is: its contents' sum, or what stands in its place
# (never read from a named pipe, which would wait for a writer).
settings_state() {
    if [ -f "$G/coil.cfg" ]; then md5sum <"$G/coil.cfg"; else stat -c %F "$G/coil.cfg" 2>&1; fi
}
