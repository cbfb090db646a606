/*
 * Turns a failure into one line on stderr and the end of the process, or into a thrown Failure
 * once throwing is switched on. io_error and fatal build the message first, then either throw or
 * run the shutdown hook, print and exit with the code. The hook, the program name and the switch
 * are process-wide state. Uncaught exceptions reach on_terminate only after set_shutdown_hook has
 * installed it.
 */
#include "platform/error.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace plat {

namespace {
std::string the_name = "coil";
void (*shutdown_hook)() = nullptr;
bool throw_on_failure = false;

// An uncaught exception (memory run out, a library's failure) still gives the screen back
// before its one-line report; the program then aborts as it would have.
[[noreturn]] void on_terminate() {
    run_shutdown_hook();
    std::string what = "ended abnormally";
    // Null when terminate was called with no exception in flight; the default text then stands.
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::bad_alloc&) {
            // Must stand before std::exception, its base, which would otherwise catch it first.
            what = "not enough memory";
        } catch (const std::exception& x) {
            what = std::string("ended abnormally: ") + x.what();
        } catch (...) {}
    }
    std::fprintf(stderr, "%s: %s\n", the_name.c_str(), what.c_str());
    std::abort();
}

}  // namespace

const char* error_meaning(int code) {
    switch (code) {
    case ERR_FILE_NOT_FOUND: return "file not found";
    case ERR_PATH_NOT_FOUND: return "path not found";
    case ERR_ACCESS_DENIED: return "access denied";
    case ERR_NOT_ENOUGH_MEMORY: return "not enough memory";
    case ERR_READ_PAST_END: return "read past end of file";
    case ERR_DISK_WRITE: return "disk write error";
    case ERR_INVALID_NUMBER: return "invalid numeric format";
    case ERR_OVERFLOW: return "arithmetic overflow";
    default: return "run-time error";
    }
}

void set_program_name(const std::string& name) { the_name = name; }
const std::string& program_name() { return the_name; }

void set_shutdown_hook(void (*hook)()) {
    shutdown_hook = hook;
    std::set_terminate(on_terminate);
}

void run_shutdown_hook() {
    // Taken first, so that a failure while shutting down cannot come back here.
    void (*hook)() = shutdown_hook;
    shutdown_hook = nullptr;
    if (hook) hook();
}

void set_throw_on_failure(bool on) { throw_on_failure = on; }

void io_error(int code, const std::string& what, const std::string& file) {
    // Code 2, "cannot open" and A.TXT give: I/O error 2 (file not found): cannot open "A.TXT".
    std::string msg = "I/O error " + std::to_string(code) + " (" + error_meaning(code) +
                      "): " + what + " \"" + file + "\"";
    // Thrown before the hook runs, so a caller that catches it goes on with the hook still
    // installed.
    if (throw_on_failure) throw Failure(code, file, msg);
    run_shutdown_hook();
    std::fprintf(stderr, "%s: %s\n", the_name.c_str(), msg.c_str());
    std::exit(code);
}

void fatal(int code, const std::string& what) {
    std::string msg = "error " + std::to_string(code) + ": " + what;
    if (throw_on_failure) throw Failure(code, "", msg);
    run_shutdown_hook();
    std::fprintf(stderr, "%s: %s\n", the_name.c_str(), msg.c_str());
    std::exit(code);
}

}  // namespace plat
