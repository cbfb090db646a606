"""Runs a program as a child and tells how it ended, which the shell cannot: a status of
128 + N is also what the shell reports for a program killed by signal N, which gave nothing
back. Its own exit status is then the program's (128 + N for a signal).

usage: exit_kind.py DIR COMMAND [ARG...]
DIR/pid gets the program's process id (for signals) once it runs; DIR/end gets "exit N" or
"signal N".
"""
import os
import sys

folder = sys.argv[1]
pid = os.fork()
if pid == 0:
    os.execvp(sys.argv[2], sys.argv[2:])
with open(os.path.join(folder, "pid.new"), "w") as f:
    f.write(str(pid))
os.rename(os.path.join(folder, "pid.new"), os.path.join(folder, "pid"))
_, status = os.waitpid(pid, 0)
if os.WIFEXITED(status):
    end, code = f"exit {os.WEXITSTATUS(status)}", os.WEXITSTATUS(status)
else:
    end, code = f"signal {os.WTERMSIG(status)}", 128 + os.WTERMSIG(status)
with open(os.path.join(folder, "end.new"), "w") as f:
    f.write(end)
os.rename(os.path.join(folder, "end.new"), os.path.join(folder, "end"))
sys.exit(code)
