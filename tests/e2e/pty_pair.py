"""Two copies of coiltxt on one game folder, each in a terminal of its own (a pseudo-terminal of
80 x 50), both saving their settings at once: each opens the options page, where every key
rewrites the settings file, takes KEYS keys that change nothing, and quits.

usage: pty_pair.py FOLDER KEYS SECONDS
Prints each program's exit status and the end of its output when one fails; the exit status is
0 when both ended with 0 within SECONDS.
"""
import fcntl
import os
import pty
import select
import struct
import sys
import termios
import time

folder, keys, seconds = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
deadline = time.monotonic() + seconds


def start():
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 80, 0, 0))
        os.chdir(folder)
        os.environ["TERM"] = "xterm-256color"
        os.execv("./coiltxt", ["./coiltxt"])
    return {"pid": pid, "fd": fd, "out": b"", "status": None}


progs = [start(), start()]


def pump(until):
    """Reads what both programs write (they must never block on a full terminal) until
    until() holds; False when the deadline passes first."""
    while not until():
        left = deadline - time.monotonic()
        if left <= 0:
            return False
        fds = [p["fd"] for p in progs if p["fd"] is not None]
        ready, _, _ = select.select(fds, [], [], min(left, 0.1)) if fds else ([], [], [])
        for p in progs:
            if p["fd"] in ready:
                try:
                    data = os.read(p["fd"], 65536)
                except OSError:
                    data = b""
                if data:
                    p["out"] = (p["out"] + data)[-200000:]
                else:
                    os.close(p["fd"])
                    p["fd"] = None
            if p["status"] is None:
                pid, status = os.waitpid(p["pid"], os.WNOHANG)
                if pid:
                    p["status"] = os.waitstatus_to_exitcode(status)
    return True


def shows(text):
    return lambda: all(text.encode() in p["out"] for p in progs)


def send(text):
    for p in progs:
        os.write(p["fd"], text.encode())


ok = pump(shows("MAIN MENU"))
if ok:
    for p in progs:
        p["out"] = b""
    send("7")
    ok = pump(shows("Relative control"))
if ok:
    # In rounds, so that both are at work at the same time throughout.
    # The terminal's input buffer holds a few thousand keys: given in rounds of 100, with the
    # output read meanwhile.
    for start_key in range(0, keys, 100):
        send("x" * min(100, keys - start_key))
        until = time.monotonic() + 0.02
        pump(lambda: time.monotonic() >= until)
    send("99")
    ok = pump(lambda: all(p["status"] is not None for p in progs))
failed = not ok or any(p["status"] != 0 for p in progs)
for n, p in enumerate(progs, 1):
    print(f"program {n}: status {p['status']}")
    if failed:
        print(p["out"][-600:].decode("utf-8", "replace"))
    if p["status"] is None:
        os.kill(p["pid"], 9)
sys.exit(1 if failed else 0)
