#!/usr/bin/env python3
"""Hostile and odd browsers against a coilgfx host's TCP port on 127.0.0.1.

Each case sends a bounded amount, waits against a deadline and says what it saw; the first
that goes otherwise than the host should fails the run (status 1).
usage: ws_hostile.py PORT SEED
"""
import base64
import json
import os
import random
import socket
import struct
import sys
import threading
import time

HOST = "127.0.0.1"
PORT = int(sys.argv[1])
RNG = random.Random(int(sys.argv[2]))
PROGRAM_GFX = 1


def fail(what):
    print("FAIL:", what, file=sys.stderr)
    sys.exit(1)


def http(request, timeout=5, source=None):
    """The whole answer to one raw request: (status, headers, body)."""
    s = socket.create_connection((HOST, PORT), timeout=timeout,
                                 source_address=(source, 0) if source else None)
    s.sendall(request)
    data = b""
    try:
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
            head, sep, body = data.partition(b"\r\n\r\n")
            if sep:
                length = [int(l.split(b":")[1]) for l in head.split(b"\r\n")
                          if l.lower().startswith(b"content-length:")]
                if length and len(body) >= length[0]:
                    break
    except socket.timeout:
        pass
    s.close()
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.split(b"\r\n")
    status = int(lines[0].split()[1]) if lines and len(lines[0].split()) > 1 else 0
    headers = {}
    for l in lines[1:]:
        k, _, v = l.partition(b":")
        headers[k.strip().lower().decode()] = v.strip().decode()
    return status, headers, body


def get(path, source=None):
    return http(f"GET {path} HTTP/1.1\r\nHost: {HOST}:{PORT}\r\nConnection: close\r\n\r\n".encode(),
                source=source)


SOURCES = iter(range(10, 250))


def ws_open(origin=None, path="/coil-socket", host=None):
    """A WebSocket handshake; the socket and the answer's status. Each comes from an address of
    the loopback network of its own (127.0.0.N), as the host lets one address join only so
    often."""
    source = f"127.0.0.{next(SOURCES)}"
    s = socket.create_connection((HOST, PORT), timeout=5, source_address=(source, 0))
    key = base64.b64encode(os.urandom(16)).decode()
    req = (f"GET {path} HTTP/1.1\r\nHost: {host or f'{HOST}:{PORT}'}\r\nUpgrade: websocket\r\n"
           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n")
    if origin is not None:
        req += f"Origin: {origin}\r\n"
    s.sendall((req + "\r\n").encode())
    data = b""
    while b"\r\n\r\n" not in data:
        try:
            chunk = s.recv(4096)
        except (socket.timeout, ConnectionError):
            break
        if not chunk:
            break
        data += chunk
    line = data.split(b"\r\n", 1)[0].split()
    return s, int(line[1]) if len(line) > 1 else 0


def frame(payload, opcode=2, fin=True):
    head = bytes([(0x80 if fin else 0) | opcode])
    n = len(payload)
    if n < 126:
        head += bytes([0x80 | n])
    elif n < 65536:
        head += bytes([0x80 | 126]) + struct.pack(">H", n)
    else:
        head += bytes([0x80 | 127]) + struct.pack(">Q", n)
    mask = os.urandom(4)
    return head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload))


def text(s):
    return bytes([len(s)]) + s.encode()


def hello(version, rules, name="hostile"):
    return bytes([1]) + struct.pack("<HB", PROTOCOL, PROGRAM_GFX) + text(version) + text(rules) + \
        text(name) + struct.pack("<Q", 0)


def read_frame(s, deadline):
    """The next frame (opcode, payload), or None when the connection closed or time is up."""
    def need(n):
        buf = b""
        while len(buf) < n:
            s.settimeout(max(0.05, deadline - time.time()))
            try:
                chunk = s.recv(n - len(buf))
            except (socket.timeout, ConnectionError):
                return None
            if not chunk:
                return None
            buf += chunk
        return buf
    h = need(2)
    if h is None:
        return None
    n = h[1] & 0x7F
    if n == 126:
        n = struct.unpack(">H", need(2) or b"\0\0")[0]
    elif n == 127:
        n = struct.unpack(">Q", need(8) or b"\0" * 8)[0]
    body = need(n) if n else b""
    if body is None:
        return None
    return h[0] & 0x0F, body


def until_closed(s, seconds):
    """Reads until the host closes (True; pings go unanswered) or the time is up (False). The
    close frame's code, if one came, is in the second value."""
    deadline = time.time() + seconds
    code = None
    while time.time() < deadline:
        f = read_frame(s, deadline)
        if f is None:
            return time.time() < deadline, code
        if f[0] == 8 and len(f[1]) >= 2:
            code = struct.unpack(">H", f[1][:2])[0]
    return False, code


def welcome_after(s, seconds=5):
    deadline = time.time() + seconds
    while time.time() < deadline:
        f = read_frame(s, deadline)
        if f is None:
            return False
        if f[0] == 2 and f[1][:1] == bytes([16]):
            return True
    return False


marker_status, _, marker = get("/coil-host")
if marker_status != 200:
    fail(f"the marker answered {marker_status}")
info = json.loads(marker)
PROTOCOL, VERSION, RULES = info["protocol"], info["version"], info["rules"]
print("marker:", info)

# -- The site: its files with their types, never cached unasked; nothing else.
for path, kind in [("/", "text/html"), ("/index.html", "text/html"),
                   ("/coilweb.js", "text/javascript"), ("/coilweb.wasm", "application/wasm")]:
    status, headers, _ = get(path)
    if status != 200 or not headers.get("content-type", "").startswith(kind):
        fail(f"{path}: {status} {headers.get('content-type')}")
    if headers.get("cache-control") != "no-cache":
        fail(f"{path}: cache-control {headers.get('cache-control')}")
for path in ["/coil.cfg", "/../coil.cfg", "/%2e%2e/coil.cfg", "/site/index.html", "/sw.js",
             "//etc/passwd", "/..%2fcoil.cfg", "/index.html/", "/coilweb.js%00"]:
    status, _, body = get(path)
    if status == 200:
        fail(f"{path} was served ({len(body)} bytes)")
for method in ["POST", "PUT", "DELETE"]:
    status, _, _ = http(f"{method} /x HTTP/1.1\r\nHost: {HOST}:{PORT}\r\nContent-Length: 4\r\n"
                        f"Connection: close\r\n\r\nabcd".encode())
    if status == 200:
        fail(f"{method} was taken")
print("site: only its files, GET only")

# -- The WebSocket only from the host's own page, at its own address.
for origin, path in [("http://evil.example", "/coil-socket"), (None, "/coil-socket"),
                     (f"http://{HOST}:{PORT + 1}", "/coil-socket"),
                     (f"http://{HOST}:{PORT}", "/other")]:
    s, status = ws_open(origin, path)
    s.close()
    if status == 101:
        fail(f"a WebSocket from {origin} at {path} was taken")
# A page of another site whose name was made to lead here: Host and Origin agree, but name it.
s, status = ws_open(f"http://attacker.example:{PORT}", host=f"attacker.example:{PORT}")
s.close()
if status == 101:
    fail("a WebSocket of a rebound name was taken")
# The name the host listens by is its own.
s, status = ws_open(f"http://localhost:{PORT}", host=f"localhost:{PORT}")
s.close()
if status != 101:
    fail(f"a WebSocket at the host's name got {status}")
ORIGIN = f"http://{HOST}:{PORT}"
print("origin: only the host's own")

# -- A HELLO in two fragments is one message: the host welcomes it.
s, status = ws_open(ORIGIN)
if status != 101:
    fail(f"the host's own page got {status}")
h = hello(VERSION, RULES)
s.sendall(frame(h[:5], fin=False) + frame(h[5:], opcode=0))
if not welcome_after(s):
    fail("a fragmented HELLO was not welcomed")
# Then a flood of KEYS in one write: the client is cut off.
keys = bytes([2]) + struct.pack("<I", 1) + bytes([1]) + b"i"
s.sendall(b"".join(frame(keys) for _ in range(1500)))
closed, code = until_closed(s, 5)
s.close()
if not closed:
    fail("a client flooding KEYS was not cut off")
print("fragments joined; a flood cut off, code", code)

# -- Messages beyond 256 bytes, whole or in fragments; text frames; garbage.
cases = {
    "oversized": frame(bytes([1]) + b"x" * 299),
    "fragments beyond the limit": frame(b"y" * 100, fin=False) + frame(b"y" * 100, opcode=0,
                                                                      fin=False) +
    frame(b"y" * 100, opcode=0),
    "a huge length": bytes([0x82, 0xFF]) + struct.pack(">Q", 1 << 40) + os.urandom(4) + b"z" * 64,
    "a text frame": frame(b"hello", opcode=1),
    "a wrong HELLO": frame(hello("0.0.1", "0" * 16)),
    "no HELLO": frame(keys),
}
for i in range(8):
    cases[f"random bytes {i}"] = bytes(RNG.randrange(256) for _ in range(RNG.randrange(1, 3000)))
for name, data in cases.items():
    s, status = ws_open(ORIGIN)
    if status != 101:
        fail(f"{name}: handshake {status}")
    s.sendall(data)
    closed, code = until_closed(s, 8)
    s.close()
    if not closed:
        fail(f"{name}: the connection was not ended")
    print(f"{name}: ended, code {code}")

# -- A client that never answers a ping is gone within a few seconds.
s, status = ws_open(ORIGIN)
s.sendall(frame(hello(VERSION, RULES)))
t = time.time()
closed, code = until_closed(s, 15)
s.close()
if not closed:
    fail("a client that answers no ping was kept")
print(f"no pong: ended after {time.time() - t:.1f} s")

# -- Many idle connections: a few are taken, the rest refused, the idle ones closed.
idle = []
for _ in range(300):
    try:
        idle.append(socket.create_connection((HOST, PORT), timeout=2))
    except OSError:
        pass
deadline = time.time() + 3
alive = 0
for c in idle:
    c.settimeout(max(0.01, deadline - time.time()))
    try:
        if c.recv(1) != b"":
            alive += 1
    except socket.timeout:
        alive += 1
    except OSError:
        pass
if alive > 64:
    fail(f"{alive} idle connections kept")
# The ones kept are closed by the host once idle for long.
deadline = time.time() + 15
for c in idle:
    c.settimeout(max(0.05, deadline - time.time()))
    try:
        while c.recv(1024):
            pass
    except OSError:
        pass
    c.close()
if time.time() >= deadline:
    fail("idle connections stayed open")
print(f"idle: {alive} of {len(idle)} kept for a while, all closed")

# -- A slow reader: the big file asked for and never read; the host goes on meanwhile.
slow = socket.create_connection((HOST, PORT), timeout=5)
slow.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
slow.sendall(f"GET /coilweb.wasm HTTP/1.1\r\nHost: {HOST}:{PORT}\r\n\r\n".encode())
s, status = ws_open(ORIGIN)
s.sendall(frame(hello(VERSION, RULES)))
ok = welcome_after(s)
s.close()
slow.close()
if not ok:
    fail("the host did not welcome a client beside a slow reader")
if get("/")[0] != 200:
    fail("the page is not served after all this")
print("slow reader: the host went on")

# -- A player's message that never ends: empty fragments without pause. Each counts, so the
# host cuts the client off soon (1008), as it would a flood of messages.
s, status = ws_open(ORIGIN)
s.sendall(frame(hello(VERSION, RULES)))
if not welcome_after(s):
    fail("a client was not welcomed before its endless message")
s.sendall(frame(b"", fin=False))
empty = frame(b"", opcode=0, fin=False)
t = time.time()
sent = 0
s.settimeout(0.5)
try:
    while sent < 200000 and time.time() - t < 8:
        s.sendall(empty * 500)
        sent += 500
except OSError:
    pass
closed, code = until_closed(s, 8)
s.close()
if not closed or code != 1008 or time.time() - t > 5:
    fail(f"endless empty fragments were taken for {time.time() - t:.1f} s (code {code})")
print(f"endless fragments: cut off after {time.time() - t:.2f} s, code {code}")


class Crowd(threading.Thread):
    """Connections that hold what they can: 16 that send a header byte a second from 2
    addresses, 72 idle from 6, each opened again once the host closes it (at most twice a
    second), until told to stop; at most 4000 connections in all."""

    def __init__(self):
        super().__init__(daemon=True)
        self.stop = threading.Event()
        self.opened = threading.Event()
        self.slots = [(f"127.0.1.{1 + i % 2}", True) for i in range(16)] + \
            [(f"127.0.2.{1 + i % 6}", False) for i in range(72)]
        self.count = 0

    def run(self):
        request = f"GET / HTTP/1.1\r\nHost: {HOST}:{PORT}\r\nX-Pad: {'a' * 200}\r\n\r\n".encode()
        conns = [None] * len(self.slots)  # [socket, header bytes sent]
        again = [0.0] * len(self.slots)   # when a slot may connect or trickle next
        while not self.stop.is_set() and self.count < 4000:
            now = time.time()
            for i, (source, trickle) in enumerate(self.slots):
                if now < again[i]:
                    continue
                again[i] = now + (1 if trickle else 0.5)
                c = conns[i]
                if c is not None:
                    try:
                        if c[0].recv(1) == b"":
                            raise OSError("closed")
                    except BlockingIOError:
                        pass
                    except OSError:
                        c[0].close()
                        conns[i] = c = None
                if c is None:
                    self.count += 1
                    try:
                        sock = socket.create_connection((HOST, PORT), timeout=1,
                                                        source_address=(source, 0))
                        sock.setblocking(False)
                        conns[i] = [sock, 0]
                    except OSError:
                        pass
                elif trickle:
                    try:
                        c[0].send(request[c[1]:c[1] + 1])
                        c[1] += 1
                    except OSError:
                        pass
            if self.count >= len(self.slots):
                self.opened.set()
            time.sleep(0.02)
        for c in conns:
            if c is not None:
                c[0].close()


# -- Slow and idle connections hold no browser out: a page loads and joins meanwhile.
crowd = Crowd()
crowd.start()
if not crowd.opened.wait(10):
    fail("the crowd did not get going")
time.sleep(1.5)
loaded = joined = 0
for attempt in range(3):
    source = f"127.0.3.{attempt + 1}"
    try:
        if get("/", source)[0] == 200 and get("/coil-host", source)[0] == 200:
            loaded += 1
    except OSError:
        pass
    try:
        s, status = ws_open(ORIGIN)
        if status == 101:
            s.sendall(frame(hello(VERSION, RULES)))
            joined += welcome_after(s)
        s.close()
    except OSError:
        pass
crowd.stop.set()
crowd.join(10)
print(f"crowd: {crowd.count} connections; pages loaded {loaded} of 3, joined {joined} of 3")
if loaded < 3 or joined < 3:
    fail("slow and idle connections held browsers out")
print("PASS")
