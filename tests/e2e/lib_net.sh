# Helpers of the network tests.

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
