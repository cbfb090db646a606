#pragma once
// For a test step that may block in a system call (opening a named pipe, reading a pipe, taking
// a lock): a blocked call never comes back to the test, so an alarm ends the test program after
// a few seconds and says which step hung, instead of a silent wait until the test's time limit.
// One at a time; the alarm is taken back when the guard goes.
class AlarmGuard {
public:
    AlarmGuard(unsigned seconds, const char* step);
    ~AlarmGuard();
    AlarmGuard(const AlarmGuard&) = delete;
    AlarmGuard& operator=(const AlarmGuard&) = delete;
};
