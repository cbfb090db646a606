/*
 * Names a hung step on standard error and ends the process when SIGALRM comes. The guard sets step
 * and handler before starting the alarm, and cancels it before restoring the default.
 */
#include "tests/support/alarm.h"

#include <unistd.h>

#include <csignal>
#include <cstring>

namespace {

const char* hung_step = "";

extern "C" void on_alarm(int) {
    const char* head = "\nFAIL: blocked in a system call: ";
    // A signal can interrupt stdio halfway, so the handler keeps to write and _exit.
    ssize_t ignored = ::write(STDERR_FILENO, head, std::strlen(head));
    ignored = ::write(STDERR_FILENO, hung_step, std::strlen(hung_step));
    ignored = ::write(STDERR_FILENO, "\n", 1);
    (void)ignored;
    _exit(1);
}

}  // namespace

AlarmGuard::AlarmGuard(unsigned seconds, const char* step) {
    // Only the pointer is kept: the text must outlive the guard.
    hung_step = step;
    std::signal(SIGALRM, on_alarm);
    alarm(seconds);
}

AlarmGuard::~AlarmGuard() {
    alarm(0);
    std::signal(SIGALRM, SIG_DFL);
}
