/*
 * Writes the new content to a temporary sibling and renames that over the target, so a reader
 * opening the name finds the old content or the new, not a mixture.
 */
#include "platform/replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace plat {

namespace {
// Stays set until a call gets past mkstemp, which then clears it.
bool fail_next = false;
}  // namespace

bool replace_file(const std::string& name, const std::string& bytes) {
    if (name.empty()) return false;
    std::vector<char> tmp(name.begin(), name.end());
    for (char c : std::string(".XXXXXX")) tmp.push_back(c);
    tmp.push_back('\0');
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) return false;
    // mkstemp creates the file with mode 0600; the old file's mode is not carried over.
    bool ok = ::fchmod(fd, 0644) == 0;
    std::size_t done = 0;
    const std::size_t limit = fail_next ? bytes.size() / 2 : bytes.size();
    while (ok && done < limit) {
        const ssize_t n = ::write(fd, bytes.data() + done, limit - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    if (fail_next) {
        fail_next = false;
        ok = false;
    }
    // The call stands before ok so that it runs even after a failure; likewise close, which would
    // otherwise leak fd.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(tmp.data(), name.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.data());
        return false;
    }
    // The rename reaches the disk with its folder.
    const std::string::size_type slash = name.rfind('/');
    // Keeping the slash makes "/a" give "/", not an empty path.
    const std::string dir = slash == std::string::npos ? "." : name.substr(0, slash + 1);
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

void fail_next_replace() { fail_next = true; }

}  // namespace plat
