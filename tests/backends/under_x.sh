#!/bin/bash
# Runs the window's tests on virtual X servers of their own: once on one that offers shared
# memory, once on one that does not, so that both ways of sending a picture are taken.
#   under_x.sh PROGRAM [ARGUMENTS...]
set -u
. "$(dirname "$0")/../e2e/lib_x.sh"
x_start 1280x1024
WINDOW_TEST_SHM=on "$@" || x_fail "with shared memory"
x_server 1280x1024 -extension MIT-SHM || x_fail "$X_ERROR"
WINDOW_TEST_SHM=off "$@" || x_fail "without shared memory"
