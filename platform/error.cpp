#include "platform/error.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace plat {

namespace {
// How the program reports a failure; every member has its program-start value.
struct ErrorState {
    std::string program_name = "coil";  // the name the reports begin with
    void (*shutdown_hook)() = nullptr;  // gives the screen back before a report (the back end's)
    bool throw_on_failure = false;      // tests: a failure throws Failure instead of ending
};
ErrorState st;

// An uncaught exception (memory run out, a library's failure) still gives the screen back
// before its one-line report; the program then aborts as it would have.
[[noreturn]] void on_terminate() {
    run_shutdown_hook();
    std::string what = "ended abnormally";
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::bad_alloc&) {
            what = "not enough memory";
        } catch (const std::exception& x) {
            what = std::string("ended abnormally: ") + x.what();
        } catch (...) {}
    }
    std::fprintf(stderr, "%s: %s\n", st.program_name.c_str(), what.c_str());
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

void set_program_name(const std::string& name) { st.program_name = name; }
const std::string& program_name() { return st.program_name; }

void set_shutdown_hook(void (*hook)()) {
    st.shutdown_hook = hook;
    std::set_terminate(on_terminate);
}

void run_shutdown_hook() {
    // Taken first, so that a failure while shutting down cannot come back here.
    void (*hook)() = st.shutdown_hook;
    st.shutdown_hook = nullptr;
    if (hook) hook();
}

void set_throw_on_failure(bool on) { st.throw_on_failure = on; }

void io_error(int code, const std::string& what, const std::string& file) {
    std::string msg = "I/O error " + std::to_string(code) + " (" + error_meaning(code) +
                      "): " + what + " \"" + file + "\"";
    if (st.throw_on_failure) throw Failure(code, file, msg);
    run_shutdown_hook();
    std::fprintf(stderr, "%s: %s\n", st.program_name.c_str(), msg.c_str());
    std::exit(code);
}

void fatal(int code, const std::string& what) {
    std::string msg = "error " + std::to_string(code) + ": " + what;
    if (st.throw_on_failure) throw Failure(code, "", msg);
    run_shutdown_hook();
    std::fprintf(stderr, "%s: %s\n", st.program_name.c_str(), msg.c_str());
    std::exit(code);
}

void finish(const std::string& what) {
    if (st.throw_on_failure) throw Failure(0, "", what);
    run_shutdown_hook();
    if (!what.empty()) std::fprintf(stderr, "%s\n", what.c_str());
    std::exit(0);
}

}  // namespace plat
