#!/usr/bin/env python3
"""Watches the picture of a tmux pane from outside, as its player sees it: captures it every few
milliseconds for SECONDS (at most 120) and prints how often it changed and the longest time
between two changes (a stall), as NAME=VALUE.

  picture_watch.py SOCKET SECONDS
"""
import subprocess
import sys
import time


def main():
    sock, seconds = sys.argv[1], min(float(sys.argv[2]), 120)
    end = time.monotonic() + seconds
    last = None
    last_change = None
    changes = 0
    longest = 0.0
    captures = 0
    while time.monotonic() < end:
        screen = subprocess.run(["tmux", "-L", sock, "capture-pane", "-p", "-t", "main"],
                                capture_output=True).stdout
        now = time.monotonic()
        captures += 1
        if screen != last:
            if last is not None:
                changes += 1
                if last_change is not None:
                    longest = max(longest, now - last_change)
                last_change = now
            last = screen
        time.sleep(0.003)
    print("changes=%d longest_stall_ms=%.0f captures=%d seconds=%.1f"
          % (changes, longest * 1000, captures, seconds))


if __name__ == "__main__":
    main()
