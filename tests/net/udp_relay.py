#!/usr/bin/env python3
"""A faulty stretch of network between clients and a host, on 127.0.0.1 only.

Listens on 127.0.0.1:LISTEN (0: a port the system hands out, written to --port-file once
bound); each client address that sends to it gets a socket of its own
towards the host at 127.0.0.1:TO, so the host sees one peer per client. Every datagram, in
either direction, is dropped, duplicated, held back so that later ones overtake it, or delayed,
as a random sequence of the given seed decides. The relay stops by itself after --datagrams
datagrams taken in or --seconds seconds, or at SIGTERM, and writes what it did to --stats as
NAME=VALUE lines.

  udp_relay.py --listen PORT --to PORT [--seed N] [--drop P] [--dup P] [--reorder P]
               [--delay P] [--delay-ms MS] [--datagrams N] [--seconds S] [--stats FILE]
               [--port-file FILE]
"""
import argparse
import heapq
import os
import random
import select
import signal
import socket
import sys
import time

LOOPBACK = "127.0.0.1"


def main():
    a = argparse.ArgumentParser()
    a.add_argument("--listen", type=int, required=True)
    a.add_argument("--to", type=int, required=True)
    a.add_argument("--seed", type=int, default=1)
    a.add_argument("--drop", type=float, default=0.1)
    a.add_argument("--dup", type=float, default=0.05)
    a.add_argument("--reorder", type=float, default=0.05)
    a.add_argument("--delay", type=float, default=0.2)
    a.add_argument("--delay-ms", type=float, default=60)
    a.add_argument("--datagrams", type=int, default=200000)
    a.add_argument("--seconds", type=float, default=120)
    a.add_argument("--stats", default="")
    a.add_argument("--port-file", default="")
    o = a.parse_args()
    o.seconds = min(o.seconds, 600)

    rng = random.Random(o.seed)
    front = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    front.bind((LOOPBACK, o.listen))
    if o.port_file:
        # Whole or not at all, for whoever polls for it.
        with open(o.port_file + ".new", "w") as f:
            f.write("%d\n" % front.getsockname()[1])
        os.replace(o.port_file + ".new", o.port_file)
    host = (LOOPBACK, o.to)
    backs = {}  # client address -> its socket towards the host
    client_of = {}  # that socket -> the client address
    queue = []  # (due, order, socket, bytes, destination)
    order = 0
    stats = {k: 0 for k in ("taken", "sent", "dropped", "duplicated", "reordered", "delayed",
                            "to_host", "to_client", "dropped_to_host", "dropped_to_client")}
    stop = [False]
    signal.signal(signal.SIGTERM, lambda *_: stop.__setitem__(0, True))

    def take(data, sock, dest, direction):
        nonlocal order
        stats["taken"] += 1
        stats[direction] += 1
        now = time.monotonic()
        r = rng.random()
        if r < o.drop:
            stats["dropped"] += 1
            stats["dropped_" + direction] += 1
            return
        r -= o.drop
        delay = 0.0
        copies = 1
        if r < o.dup:
            stats["duplicated"] += 1
            copies = 2
        elif r < o.dup + o.reorder:
            # Held back long enough that the next few overtake it.
            stats["reordered"] += 1
            delay = rng.uniform(0.01, 0.04)
        elif r < o.dup + o.reorder + o.delay:
            stats["delayed"] += 1
            delay = rng.uniform(0, o.delay_ms / 1000)
        for c in range(copies):
            heapq.heappush(queue, (now + delay + c * rng.uniform(0, 0.02), order, sock, data,
                                   dest))
            order += 1

    end = time.monotonic() + o.seconds
    while not stop[0] and time.monotonic() < end and stats["taken"] < o.datagrams:
        now = time.monotonic()
        while queue and queue[0][0] <= now:
            _, _, sock, data, dest = heapq.heappop(queue)
            sock.sendto(data, dest)
            stats["sent"] += 1
        wait = min(0.05, max(0.0, queue[0][0] - now)) if queue else 0.05
        readable, _, _ = select.select([front] + list(client_of), [], [], wait)
        for s in readable:
            try:
                data, src = s.recvfrom(65536)
            except OSError:
                continue
            if s is front:
                if src[0] != LOOPBACK:
                    continue
                if src not in backs:
                    b = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                    b.bind((LOOPBACK, 0))
                    backs[src] = b
                    client_of[b] = src
                take(data, backs[src], host, "to_host")
            else:
                take(data, front, client_of[s], "to_client")
    lines = "".join("%s=%d\n" % kv for kv in stats.items())
    if o.stats:
        with open(o.stats, "w") as f:
            f.write(lines)
    else:
        sys.stdout.write(lines)


if __name__ == "__main__":
    main()
