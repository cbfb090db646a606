#!/usr/bin/env python3
"""Connects that never finish, against a host on 127.0.0.1 only, from addresses of 127.0.0.0/8.

Each attempt is a socket of its own on one of --addresses addresses (127.0.0.2 onwards, in
turn): it sends ENet's connect at once, without the first exchange, and the first exchange's
ask; when the host answers the ask with a cookie, the socket echoes it and connects again, so
the host sees a sender that proved it receives and then never finishes ENet's handshake. A
socket is closed a second after its attempt. The flood stops by itself after --seconds seconds
or --attempts attempts, and writes what it did to --stats as NAME=VALUE lines; "flooding"
goes to stderr once it has run for a second.

  connect_flood.py --port PORT [--rate N] [--addresses N] [--seconds S] [--attempts N]
                   [--stats FILE]
"""
import argparse
import random
import select
import socket
import struct
import sys
import time

HOST = "127.0.0.1"
# The first exchange's datagrams (docs/protocol.md): all of one size.
MAGIC = b"\xff\xffcoil"
SIZE = 24
ASK, COOKIE, ECHO = b"A", b"C", b"E"
# ENet's connect data of coiltxt: protocol 3, program 2.
CONNECT_DATA = 3 << 8 | 2


def exchange(kind, cookie=b"\0" * 8):
    return (MAGIC + kind + b"\0" + cookie).ljust(SIZE, b"\0")


def enet_connect(connect_id):
    """ENet's connect command as the first datagram of a client carries it (big-endian)."""
    header = struct.pack(">HH", 0x8FFF, 0)  # no peer yet, with a sent time
    command = struct.pack(">BBH", 0x82, 0xFF, 1)  # connect, acknowledged, sequence 1
    body = struct.pack(">HBB", 0, 0xFF, 0xFF) + struct.pack(
        ">10I", 1400, 65536, 1, 0, 0, 5000, 2, 2, connect_id, CONNECT_DATA)
    return header + command + body


def main():
    a = argparse.ArgumentParser()
    a.add_argument("--port", type=int, required=True)
    a.add_argument("--rate", type=float, default=200)
    a.add_argument("--addresses", type=int, default=10)
    a.add_argument("--seconds", type=float, default=10)
    a.add_argument("--attempts", type=int, default=5000)
    a.add_argument("--stats")
    o = a.parse_args()
    o.seconds = min(o.seconds, 60)
    o.attempts = min(o.attempts, 20000)
    o.addresses = max(1, min(o.addresses, 200))
    to = (HOST, o.port)
    rng = random.Random(7)
    open_socks = []  # (closing time, socket, connect id)
    stats = {"attempts": 0, "cookies": 0, "echoes": 0, "sent_bytes": 0, "received_bytes": 0,
             "bind_failures": 0}

    def send(s, d):
        try:
            s.sendto(d, to)
            stats["sent_bytes"] += len(d)
        except OSError:
            pass

    t0 = time.monotonic()
    said = False
    next_attempt = t0
    while True:
        now = time.monotonic()
        if now - t0 >= o.seconds or stats["attempts"] >= o.attempts:
            break
        if not said and now - t0 >= 1:
            print("flooding", file=sys.stderr, flush=True)
            said = True
        while next_attempt <= now and stats["attempts"] < o.attempts:
            next_attempt += 1 / o.rate
            n = stats["attempts"]
            s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            s.setblocking(False)
            try:
                s.bind(("127.0.0.%d" % (2 + n % o.addresses), 0))
            except OSError:
                stats["bind_failures"] += 1
                s.close()
                continue
            cid = rng.getrandbits(32)
            send(s, enet_connect(cid))
            send(s, exchange(ASK))
            open_socks.append((now + 1, s, cid))
            stats["attempts"] += 1
        while open_socks and open_socks[0][0] <= now:
            open_socks.pop(0)[1].close()
        ready, _, _ = select.select([s for _, s, _ in open_socks], [], [], 0.002)
        for s in ready:
            cid = next(c for _, x, c in open_socks if x is s)
            while True:
                try:
                    d = s.recv(2048)
                except OSError:
                    break
                stats["received_bytes"] += len(d)
                if len(d) == SIZE and d.startswith(MAGIC + COOKIE):
                    stats["cookies"] += 1
                    send(s, exchange(ECHO, d[8:16]))
                    send(s, enet_connect(cid))
                    stats["echoes"] += 1
    for _, s, _ in open_socks:
        s.close()
    text = "".join("%s=%d\n" % kv for kv in stats.items())
    if o.stats:
        with open(o.stats, "w") as f:
            f.write(text)
    sys.stdout.write(text)


if __name__ == "__main__":
    main()
