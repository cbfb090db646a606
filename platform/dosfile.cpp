#include "platform/dosfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <future>
#include <system_error>

#include "platform/backend.h"
#include "platform/error.h"

namespace plat {

namespace {

// The failing write that tests ask for (fail_next_write_after); its program-start value is none.
struct WriteBudget {
    long bytes = -1;   // bytes the next write may still put down; -1: no limit
    std::string file;  // when not empty, the budget waits for a write of this file alone
};
WriteBudget budget;

// How often a save being written runs the wait's handler (network play's service).
constexpr std::chrono::milliseconds SERVE_EVERY{4};

int code_of_errno(int e) {
    switch (e) {
    case ENOENT: return ERR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG: return ERR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ENXIO:
    case ENODEV: return ERR_ACCESS_DENIED;
    default: return ERR_DISK_WRITE;
    }
}

// Reads a whole file; a name that is empty, missing or not a regular file is an open failure.
// Opened without blocking, so that a named pipe in place of the file is refused at once
// instead of waiting for a writer; a regular file reads the same either way.
std::string read_all(const std::string& name) {
    if (name.empty()) io_error(ERR_FILE_NOT_FOUND, "cannot open", name);
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) io_error(code_of_errno(errno), "cannot open", name);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        io_error(ERR_ACCESS_DENIED, "cannot open", name);
    }
    auto too_large = [&] {
        ::close(fd);
        io_error(ERR_NOT_ENOUGH_MEMORY, "too large to read", name);
    };
    if (static_cast<uintmax_t>(st.st_size) > MAX_FILE) too_large();
    std::string data;
    data.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            io_error(ERR_READ_PAST_END, "cannot read", name);
        }
        if (n == 0) break;
        // A file that grows while it is read is held to the same bound.
        if (data.size() + static_cast<std::size_t>(n) > MAX_FILE) too_large();
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_eol(char c) { return c == '\r' || c == '\n'; }

}  // namespace

void TextIn::open(const std::string& name) {
    name_ = name;
    data_ = read_all(name);
    // Ctrl-Z ends a DOS text file.
    std::size_t z = data_.find('\x1a');
    if (z != std::string::npos) data_.resize(z);
    pos_ = 0;
}

void TextIn::close() {
    data_.clear();
    data_.shrink_to_fit();
    pos_ = 0;
}

void TextIn::skip_line() {
    while (pos_ < data_.size() && !is_eol(data_[pos_])) ++pos_;
    if (pos_ < data_.size()) {
        // CR LF counts as one line end.
        if (data_[pos_] == '\r' && pos_ + 1 < data_.size() && data_[pos_ + 1] == '\n') ++pos_;
        ++pos_;
    }
}

std::string TextIn::readln() {
    std::size_t start = pos_;
    std::size_t end = start;
    while (end < data_.size() && !is_eol(data_[end])) ++end;
    std::string line = data_.substr(start, std::min(end - start, MAX_LINE));
    pos_ = end;
    skip_line();
    return line;
}

int32_t TextIn::read_int() {
    while (pos_ < data_.size() && (is_blank(data_[pos_]) || is_eol(data_[pos_]))) ++pos_;
    if (pos_ >= data_.size()) return 0;
    std::size_t start = pos_;
    while (pos_ < data_.size() && !is_blank(data_[pos_]) && !is_eol(data_[pos_])) ++pos_;
    std::string word = data_.substr(start, pos_ - start);
    std::size_t i = 0;
    bool neg = false;
    if (word[i] == '+' || word[i] == '-') neg = word[i++] == '-';
    if (i >= word.size()) io_error(ERR_INVALID_NUMBER, "invalid number in", name_);
    int64_t v = 0;
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9')
            io_error(ERR_INVALID_NUMBER, "invalid number in", name_);
        v = v * 10 + (word[i] - '0');
        if (v > 2147483648LL) io_error(ERR_INVALID_NUMBER, "invalid number in", name_);
    }
    if (neg) v = -v;
    if (v > 2147483647LL) io_error(ERR_INVALID_NUMBER, "invalid number in", name_);
    return static_cast<int32_t>(v);
}

void TextOut::create(const std::string& name) {
    if (name.empty()) io_error(ERR_FILE_NOT_FOUND, "cannot create", name);
    name_ = name;
    buf_.clear();
}

void TextOut::close() {
    replace_file(name_, buf_);
    buf_.clear();
}

namespace {

std::string folder_of(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// The file a name stands for: the name itself, or the end of its chain of links (a link whose
// target does not exist yet stands for that target).
std::string follow_links(const std::string& name) {
    std::string path = name;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) return path;
            io_error(code_of_errno(errno), "cannot create", name);
        }
        if (!S_ISLNK(st.st_mode)) return path;
        char buf[4096];
        const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
        if (n < 0) io_error(code_of_errno(errno), "cannot create", name);
        const std::string link(buf, static_cast<std::size_t>(n));
        path = (!link.empty() && link.front() == '/') || path.find('/') == std::string::npos
                   ? link
                   : folder_of(path) + link;
    }
    io_error(ERR_PATH_NOT_FOUND, "cannot create", name);
}

// The path of a file named entry in the folder of path.
std::string beside(const std::string& path, const std::string& entry) {
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? entry : path.substr(0, slash + 1) + entry;
}

// A new file beside target, as mkstemp names it ("coil.cfg.new.Ab3xZ9").
bool is_side_file(const std::string& entry, const std::string& target) {
    const std::string::size_type slash = target.rfind('/');
    const std::string prefix =
        (slash == std::string::npos ? target : target.substr(slash + 1)) + ".new.";
    return entry.size() == prefix.size() + 6 && entry.compare(0, prefix.size(), prefix) == 0 &&
           std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Whether the name still stands for the open file fd.
bool names(const std::string& path, int fd) {
    struct stat named {
    }, held{};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &held) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// Every save holds its new file locked from its making to its rename, so a new file of
// target's that nobody holds was left by a save that was killed: it is taken away. One that
// another copy of the game is writing is locked and stays; so does anything that is not a
// plain file, and a link is never followed.
void remove_left_side_files(const std::string& target) {
    const std::string folder = beside(target, ".");
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        if (!is_side_file(e->d_name, target)) continue;
        const std::string path = beside(target, e->d_name);
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            names(path, fd))
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(d);
}

// Locks a new file for its save. Another save may have found it in the moment between its
// making and the lock, and taken it away: false then, and the caller makes another. Where
// files cannot be locked at all, no save can take another's file away either.
bool lock_new_file(int fd, const std::string& path) {
    int r;
    while ((r = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {}
    return r != 0 || names(path, fd);
}

// Mode of a file made new: what a plain create would give under the umask.
mode_t fresh_mode() {
#ifdef __EMSCRIPTEN__
    // Emscripten's umask starts at 0777 and no user sets it: under it every new file, the check
    // files that mkcheck writes through node among them, would be made unreadable and could not
    // be replaced by the next build.
    return 0644;
#else
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
#endif
}

// One replace once its target is known; nothing in it touches the program's state, so that it
// may run on a thread of its own.
struct Replace {
    const std::string& target;  // the file replaced (the links followed)
    const std::string& data;    // what it holds after
    mode_t fresh;               // the mode of a file made new (fresh_mode)
    long limit;                 // bytes the write puts down before it fails; -1: no limit
};
struct Replaced {
    ReplaceFailure failure;  // code 0: replaced
    bool wrote = false;      // the write was begun (a test's failing write is used up)
};

Replaced replace_now(const Replace& job) {
    const std::string& target = job.target;
    mode_t mode = job.fresh;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        // Only a plain file is replaced; a folder, a pipe or a device in its place is refused,
        // and so is a file the user may not write, just as writing into it would be.
        if (!S_ISREG(st.st_mode)) return {{ERR_ACCESS_DENIED, "cannot create"}};
        if (::access(target.c_str(), W_OK) != 0) return {{code_of_errno(errno), "cannot create"}};
        mode = st.st_mode & 07777;
    }
    remove_left_side_files(target);
    // A name of this write's own, made anew (never an existing file, never through a link),
    // so that two programs saving at once each write their own file and the last rename wins.
    std::string tmp;
    int fd = -1;
    for (int tries = 0; fd < 0; ++tries) {
        tmp = target + ".new.XXXXXX";
        fd = ::mkstemp(tmp.data());
        if (fd < 0) return {{code_of_errno(errno), "cannot create"}};
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        if (lock_new_file(fd, tmp)) break;
        ::close(fd);
        fd = -1;
        if (tries == 100) return {{ERR_DISK_WRITE, "cannot create"}};
    }
    auto fail = [&](int code, const char* what) {
        ::close(fd);
        ::unlink(tmp.c_str());
        return Replaced{{code, what}, true};
    };
    const std::string& data = job.data;
    long left = job.limit;
    std::size_t done = 0;
    while (done < data.size()) {
        std::size_t chunk = data.size() - done;
        if (left >= 0) chunk = std::min(chunk, static_cast<std::size_t>(left));
        const ssize_t n = chunk ? ::write(fd, data.data() + done, chunk) : -1;
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(ERR_DISK_WRITE, "cannot write");
        done += static_cast<std::size_t>(n);
        if (left >= 0) left -= n;
    }
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) return fail(ERR_DISK_WRITE, "cannot write");
    // The new file stays locked, through a second descriptor, until it has taken the old one's
    // name: unlocked before, it could be taken for what a killed save left.
    const int held = ::dup(fd);
    auto let_go = [&] {
        if (held >= 0) ::close(held);
    };
    if (::close(fd) != 0) {
        let_go();
        ::unlink(tmp.c_str());
        return {{ERR_DISK_WRITE, "cannot write"}, true};
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        const int e = errno;
        let_go();
        ::unlink(tmp.c_str());
        return {{code_of_errno(e), "cannot replace"}, true};
    }
    let_go();
    // The rename itself reaches the disk with the folder.
    const int dfd = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {{}, true};
}

// The replace on a thread of its own, while this thread runs the wait's handler every few
// milliseconds: a flush that takes seconds (a busy disk) holds up neither network play's
// connections nor the queue of the browsers' thread. The handler may take network events
// meanwhile (a peer comes or goes); the file's result is the same as written here.
Replaced replace_serving(const Replace& job) {
#ifdef __EMSCRIPTEN__
    // The page's files are in memory, and the page has no threads.
    return replace_now(job);
#else
    // The worker takes no signal: they stay the waiting thread's, and none cuts a flush short.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    std::future<Replaced> worker;
    try {
        worker = std::async(std::launch::async, replace_now, std::cref(job));
    } catch (const std::system_error&) {
        // No thread to be had: written here, as without network play.
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        return replace_now(job);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    // Once at the start, then every few ms. A failure's exception from the handler (tests)
    // waits for the worker in the future's end.
    for (;;) {
        wait_fd_ready();
        if (worker.wait_for(SERVE_EVERY) == std::future_status::ready) return worker.get();
    }
#endif
}

}  // namespace

ReplaceFailure try_replace_file(const std::string& name, const std::string& data) {
    if (name.empty()) return {ERR_FILE_NOT_FOUND, "cannot create"};
    // A link stays a link: the file it leads to is the one replaced, beside itself.
    const std::string target = follow_links(name);
    const bool cut = budget.bytes >= 0 && (budget.file.empty() || budget.file == name);
    const Replace job{target, data, fresh_mode(), cut ? budget.bytes : -1};
    // A save the handler itself makes (a disagreement that arrived) is written here.
    const Replaced done = wait_fd_free() ? replace_serving(job) : replace_now(job);
    if (cut && done.wrote) budget.bytes = -1;
    return done.failure;
}

void replace_file(const std::string& name, const std::string& data) {
    const ReplaceFailure f = try_replace_file(name, data);
    if (f.code != 0) io_error(f.code, f.what, name);
}

// Locks of the open file description (not the process's), so that two descriptors of one
// program run exclude each other as two programs do.
#if defined(F_OFD_SETLK) && !defined(__EMSCRIPTEN__)
int open_lock_file(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) io_error(code_of_errno(errno), "cannot open", name);
    return fd;
}

namespace {
bool set_lock(int fd, long at, short type, int command) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = at;
    l.l_len = 1;
    while (::fcntl(fd, command, &l) != 0)
        if (errno != EINTR) return false;
    return true;
}
}  // namespace

bool lock_byte(int fd, long at, bool wait) {
    return set_lock(fd, at, F_WRLCK, wait ? F_OFD_SETLKW : F_OFD_SETLK);
}
void unlock_byte(int fd, long at) { set_lock(fd, at, F_UNLCK, F_OFD_SETLK); }
void close_lock_file(int fd) {
    if (fd >= 0) ::close(fd);
}
#else
// Without such locks (the browser build, whose tab is one program run and one client) no file
// is made, and every lock is granted.
int open_lock_file(const std::string&) { return -1; }
bool lock_byte(int, long, bool) { return true; }
void unlock_byte(int, long) {}
void close_lock_file(int) {}
#endif

void fail_next_write_after(long bytes, const std::string& only) {
    budget.bytes = bytes;
    budget.file = only;
}

void ByteIn::open(const std::string& name) {
    name_ = name;
    data_ = read_all(name);
    pos_ = 0;
}

void ByteIn::close() {
    data_.clear();
    pos_ = 0;
}

void ByteIn::seek(int32_t pos) {
    if (pos < 0 || static_cast<std::size_t>(pos) > data_.size())
        io_error(ERR_READ_PAST_END, "seek past end of", name_);
    pos_ = static_cast<std::size_t>(pos);
}

uint8_t ByteIn::read() {
    if (pos_ >= data_.size()) io_error(ERR_READ_PAST_END, "read past end of", name_);
    return static_cast<uint8_t>(data_[pos_++]);
}

std::string enter_current_dir() {
    char buf[4096];
    if (!getcwd(buf, sizeof buf))
        io_error(code_of_errno(errno), "cannot read", "current directory");
    if (chdir(buf) != 0) io_error(code_of_errno(errno), "cannot enter", buf);
    return buf;
}

}  // namespace plat
