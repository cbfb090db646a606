#!/bin/bash
# Runs a program on a virtual X server of its own, for tests that open the real window in
# their own process:  under_x.sh PROGRAM [ARGUMENTS...]
set -u
. "$(dirname "$0")/../e2e/lib_x.sh"
x_start 640x480
"$@"
