#pragma once
// Fatal run-time errors: every file failure ends the program at once with a report.
#include <stdexcept>
#include <string>

namespace plat {

// Codes of the DOS run-time that the reports and exit statuses use.
enum ErrorCode : int {
    ERR_FILE_NOT_FOUND = 2,
    ERR_PATH_NOT_FOUND = 3,
    ERR_ACCESS_DENIED = 5,
    ERR_NOT_ENOUGH_MEMORY = 8,
    ERR_READ_PAST_END = 100,
    ERR_DISK_WRITE = 101,
    ERR_INVALID_NUMBER = 106,
    ERR_OVERFLOW = 215,
};

// Plain-words meaning of a code ("file not found").
const char* error_meaning(int code);

// What tests and fuzzers catch instead of the program ending.
struct Failure : std::runtime_error {
    int code;
    std::string file;
    Failure(int c, const std::string& f, const std::string& msg)
        : std::runtime_error(msg), code(c), file(f) {}
};

// The name the reports start with ("coilgfx").
void set_program_name(const std::string& name);
const std::string& program_name();

// Called on every way out before a report is printed: leaves the graphics mode or gives the
// terminal back. Installed by the back end; an uncaught exception runs it too, before its report.
void set_shutdown_hook(void (*hook)());
void run_shutdown_hook();

// With this set, failures throw Failure instead of ending the program.
void set_throw_on_failure(bool on);

// Ends the program after an I/O failure: "what" says what failed ("cannot open"),
// "file" which file; the exit status is the code.
[[noreturn]] void io_error(int code, const std::string& what, const std::string& file);

// Ends the program after a failure that concerns no file (for example no window).
[[noreturn]] void fatal(int code, const std::string& what);

// Ends the program with status 0 once what (unless empty) is said on its own line; tests get a
// Failure of code 0 with what as its message.
[[noreturn]] void finish(const std::string& what);

}  // namespace plat
