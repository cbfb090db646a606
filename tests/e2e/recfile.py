#!/usr/bin/env python3
"""The recording file (docs/recording.md) as the end-to-end tests read it.

    recfile.py keys FILE              the key bytes of the passes, one a line as hex
    recfile.py passes FILE            the passes the recorded game played
    recfile.py with IN OUT NAME=VALUE...
                                      a copy of IN with fields of its start changed and its
                                      checksum made anew

As a module: read(path) gives the fields' places, the passes' keys and how many passes the
game played.
"""
import struct
import sys
import zlib

MAGIC = b"COILREC\x1a"
CELLS = 81 * 61
# The start's fields in the file's order: name (None: not looked at by name) and struct format;
# "text" is a length byte and that many bytes, "count" an LEB128 number, "level" the grid's runs.
START = [
    ("magic", "8s"), ("version", "<H"), ("text", "<B"), ("ncycles", "<H"), ("fdel", "<i"),
    ("nump", "<h"), ("nofbts", "<h"), ("flp_i", "<h"), ("es", "<h"),
    ("ke1", "text"), ("ke2", "text"), ("ke3", "text"), ("ke4", "text"),
    ("hl", "<B"), ("hs", "<B"), ("rp", "<B"), ("tnp", "<h"), ("imp", "<h"), ("immc", "<h"),
    ("twalls", "<B"), ("rescode", "<h"), ("kbuf", "<B"), ("kmode", "<B"), ("dhhc", "<h"),
    ("dhp", "<h"), ("rc", "<B"), ("hm", "<h"), ("vm", "<h"), ("seed", "<I"), ("nd", "<h"),
    ("ww", "<B"),
] + [(None, "<BhBh")] * 4 + [("level", "level"), ("stream_len", "<I")]


class Recording:
    def __init__(self, data):
        self.data = data
        self.at = {}  # name: (offset, struct format) of each fixed-size field of the start
        self.pos = 0
        for name, fmt in START:
            if fmt == "text":
                self.pos += 1 + data[self.pos]
            elif fmt == "level":
                cells = CELLS
                while cells > 0:
                    cells -= self.count()
                    self.pos += 1
            else:
                if name:
                    self.at[name] = (self.pos, fmt)
                self.pos += struct.calcsize(fmt)
        end = self.pos + self.field("stream_len")
        self.passes = []  # the key bytes of each pass that read keys
        while self.pos < end:
            v = self.count()
            if v % 2:
                self.passes.append(data[self.pos:self.pos + v // 2])
                self.pos += v // 2
        self.played = struct.unpack_from("<I", data, self.pos)[0]  # the outcome's passes

    def count(self):
        v, shift = 0, 0
        while True:
            c = self.data[self.pos]
            self.pos += 1
            v |= (c & 0x7F) << shift
            shift += 7
            if not c & 0x80:
                return v

    def field(self, name):
        off, fmt = self.at[name]
        return struct.unpack_from(fmt, self.data, off)[0]


def read(path):
    with open(path, "rb") as f:
        return Recording(f.read())


def main(argv):
    if len(argv) == 2 and argv[0] == "keys":
        for keys in read(argv[1]).passes:
            for c in keys:
                print("%02x" % c)
        return 0
    if len(argv) == 2 and argv[0] == "passes":
        print(read(argv[1]).played)
        return 0
    if len(argv) >= 3 and argv[0] == "with":
        r = read(argv[1])
        data = bytearray(r.data[:-4])
        for change in argv[3:]:
            name, value = change.split("=")
            off, fmt = r.at[name]
            struct.pack_into(fmt, data, off, int(value))
        data += struct.pack("<I", zlib.crc32(bytes(data)) & 0xFFFFFFFF)
        with open(argv[2], "wb") as f:
            f.write(data)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
