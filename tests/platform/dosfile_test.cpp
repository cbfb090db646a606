/*
 * Checks reading and replacing data files against real files, links, pipes and locks in a
 * temporary folder, with failures thrown so that their codes can be compared. The tests lay out
 * files, run TextIn, ByteIn, TextOut or replace_file on them, and look at what came back and at
 * the bytes, modes and names left in the folder. Steps that would change the test process itself,
 * such as giving up root or being traced, run in a forked child that hands its failure code back
 * as its exit status.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include "platform/dosfile.h"
#include "platform/error.h"
#include "tests/support/alarm.h"
#include "tests/support/tempdir.h"

namespace {

class DosFile : public ::testing::Test {
protected:
    // code_of and the catch blocks below can see a failure only when it arrives as an exception.
    void SetUp() override { plat::set_throw_on_failure(true); }
    TempDir dir;
};

// Asks eof before each readln, so an empty file gives no lines at all instead of one empty line.
std::vector<std::string> all_lines(const std::string& bytes) {
    TempDir::write("t.txt", bytes);
    plat::TextIn f;
    f.open("t.txt");
    std::vector<std::string> lines;
    while (!f.eof()) lines.push_back(f.readln());
    return lines;
}

// The names in the current folder, sorted.
std::vector<std::string> folder() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator("."))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The permission bits, or 0 when stat fails, which then shows up as a wrong mode. stat follows
// links, so a link gives the mode of its target.
mode_t mode_of(const std::string& name) {
    struct stat st {};
    return stat(name.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The code of the plat::Failure that fn throws, 0 when fn returns. Exceptions of other types pass
// through and fail the test.
int code_of(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const plat::Failure& e) {
        return e.code;
    }
    return 0;
}

}  // namespace

// CR, LF and CR LF each end one line, so "a\rb\r\n\r\nc" gives a, b, an empty line and c. The byte
// 0x1a ends the text wherever it stands, even in the middle of a line.
TEST_F(DosFile, LineEndsAndCtrlZ) {
    // The literals with \x1a are split behind it because a hex escape takes in every hex digit
    // that follows, and the c or abc would become part of it.
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r\n\r\nc", {"a", "b", "", "c"}},
        {"a\r\nb\x1a"
         "c\r\nd\r\n",
         {"a", "b"}},
        {"\x1a"
         "abc",
         {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(all_lines(c.bytes), c.lines) << c.bytes;
}

TEST_F(DosFile, LongLineKeeps255AndSkipsTheRest) {
    // The 45 characters beyond 255 are dropped, not handed out as a line of their own, so the
    // following readln starts at "next".
    auto lines = all_lines(std::string(300, 'x') + "\r\nnext\r\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(255, 'x'));
    EXPECT_EQ(lines[1], "next");
}

TEST_F(DosFile, NumbersSkipBlanksAndLineEndsAndReadZeroPastTheEnd) {
    TempDir::write("n.txt", "  12\r\n\r\n\t -7 +3\r\n");
    plat::TextIn f;
    f.open("n.txt");
    EXPECT_EQ(f.read_int(), 12);
    EXPECT_EQ(f.read_int(), -7);
    EXPECT_EQ(f.read_int(), 3);
    // Only a line end is left here: the read gives 0 instead of failing, and so does readln give
    // an empty string.
    EXPECT_EQ(f.read_int(), 0);
    EXPECT_EQ(f.readln(), "");
    EXPECT_TRUE(f.eof());
}

// INT32_MIN has no positive counterpart in 32 bits, so its digits cannot be gathered as a positive
// int32_t and negated afterwards. The 13 digits of 0002147483647 show that leading zeros do not
// count towards an overflow.
TEST_F(DosFile, NumbersReachTheLimitsOf32Bits) {
    // -2147483648 is what an older version wrote as a delay into the settings file.
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {{"2147483647", INT32_MAX},
                 {"-2147483648", INT32_MIN},
                 {"+2147483647", INT32_MAX},
                 {"-0", 0},
                 {"0002147483647", INT32_MAX}};
    for (const auto& c : cases) {
        TempDir::write("n.txt", std::string(c.text) + "\r\n");
        plat::TextIn f;
        f.open("n.txt");
        EXPECT_EQ(f.read_int(), c.value) << c.text;
    }
}

// The last two texts lie one step outside int32_t and must be refused, not wrapped round. 12abc
// and 1.5 begin with a good number, but the number has to end at a blank, a line end or the end of
// the file.
TEST_F(DosFile, NonNumbersStopWith106NamingTheFile) {
    for (const char* text :
         {"abc", "12abc", "-", "99999999999", "1.5", "2147483648", "-2147483649"}) {
        TempDir::write("bad.txt", text);
        plat::TextIn f;
        f.open("bad.txt");
        try {
            f.read_int();
            ADD_FAILURE() << text;
        } catch (const plat::Failure& e) {
            EXPECT_EQ(e.code, 106) << text;
            EXPECT_EQ(e.file, "bad.txt");
        }
    }
}

// A missing folder on the way gives the same 2 as a missing file, and so does an empty name. A
// folder is there but is no data file, hence 5.
TEST_F(DosFile, OpenFailuresGiveTheirCodes) {
    std::filesystem::create_directory("folder");
    plat::TextIn f;
    EXPECT_EQ(code_of([&] { f.open("missing.txt"); }), 2);
    EXPECT_EQ(code_of([&] { f.open("nodir/x.txt"); }), 2);
    EXPECT_EQ(code_of([&] { f.open("folder"); }), 5);
    EXPECT_EQ(code_of([&] { f.open(""); }), 2);
}

TEST_F(DosFile, ANamedPipeOrALinkLoopIsRefusedAtOnce) {
    // Opened as a data file, a named pipe nobody writes to would wait for a writer for ever.
    const AlarmGuard hang(5, "opening or replacing a named pipe as a data file");
    ASSERT_EQ(mkfifo("pipe", 0644), 0);
    // This link names itself, so following it never arrives anywhere; the system gives up, and
    // both the reader and replace_file report that as 3.
    ASSERT_EQ(symlink("loop", "loop"), 0);
    plat::TextIn t;
    plat::ByteIn b;
    EXPECT_EQ(code_of([&] { t.open("pipe"); }), 5);
    EXPECT_EQ(code_of([&] { b.open("pipe"); }), 5);
    EXPECT_EQ(code_of([&] { t.open("loop"); }), 3);
    EXPECT_EQ(code_of([&] { plat::replace_file("loop", "x"); }), 3);
}

TEST_F(DosFile, ByteFileReadsAtPositionsAndFailsPastTheEnd) {
    TempDir::write("b.bin", std::string("\x01\x02\xff", 3));
    plat::ByteIn b;
    b.open("b.bin");
    b.seek(2);
    // 0xff has to come back as 255, not as a negative char or an end mark.
    EXPECT_EQ(b.read(), 0xff);
    EXPECT_TRUE(b.eof());
    EXPECT_EQ(code_of([&] { b.read(); }), 100);
    // The failed read does not spoil the file: after a seek back it reads on as before.
    b.seek(0);
    EXPECT_EQ(b.read(), 1);
}

TEST_F(DosFile, WrittenTextHasCrLfAndReplacesTheOldFileWhole) {
    TempDir::write("s.txt", "old\r\n");
    plat::TextOut o;
    o.create("s.txt");
    o.writeln("one");
    // write adds no line end, so the empty writeln after it finishes this same line.
    o.write("two");
    o.writeln("");
    EXPECT_EQ(TempDir::read("s.txt"), "old\r\n");  // nothing reaches the disk before close
    o.close();
    EXPECT_EQ(TempDir::read("s.txt"), "one\r\ntwo\r\n");
    EXPECT_EQ(folder(), std::vector<std::string>{"s.txt"});
}

TEST_F(DosFile, AWriteCutShortLeavesTheOldFile) {
    TempDir::write("s.txt", "old\r\n");
    // The new text is 24 bytes with its CR LF, so each of these cuts falls before its end. The
    // fault is set up again in every round, just before the close that is to meet it.
    for (long cut : {0L, 1L, 5L}) {
        plat::TextOut o;
        o.create("s.txt");
        o.writeln("a much longer new text");
        plat::fail_next_write_after(cut);
        EXPECT_EQ(code_of([&] { o.close(); }), 101);
        EXPECT_EQ(TempDir::read("s.txt"), "old\r\n");
        // The half-written new file must be gone as well, not only the old one kept.
        EXPECT_EQ(folder(), std::vector<std::string>{"s.txt"});
    }
}

TEST_F(DosFile, AReplacedFileKeepsItsModeAndALinkStaysALink) {
    struct Case {
        const char* what;
        mode_t mode;
    } cases[] = {{"private", 0600}, {"shared", 0664}, {"read-only for others", 0640}};
    for (const auto& c : cases) {
        TempDir::write("s.txt", "old\r\n");
        // chmod is not subject to the umask, so 0664 is really in place before the replace,
        // whatever umask the tests run under.
        ASSERT_EQ(chmod("s.txt", c.mode), 0);
        plat::replace_file("s.txt", "new\r\n");
        EXPECT_EQ(mode_of("s.txt"), c.mode) << c.what;
        EXPECT_EQ(TempDir::read("s.txt"), "new\r\n") << c.what;
    }
    // A link, relative and through a second link, into another folder: the target is replaced
    // there, and the links stay as they were.
    std::filesystem::create_directory("real");
    TempDir::write("real/s.txt", "old\r\n");
    ASSERT_EQ(chmod("real/s.txt", 0600), 0);
    ASSERT_EQ(symlink("real/s.txt", "hop"), 0);
    ASSERT_EQ(symlink("hop", "link.txt"), 0);
    plat::replace_file("link.txt", "new\r\n");
    EXPECT_TRUE(std::filesystem::is_symlink("link.txt"));
    EXPECT_TRUE(std::filesystem::is_symlink("hop"));
    EXPECT_EQ(TempDir::read("real/s.txt"), "new\r\n");
    EXPECT_EQ(mode_of("real/s.txt"), 0600u);
    // The target's folder is listed too, since a temporary file left behind there would not show
    // in the current one.
    std::vector<std::string> real;
    for (const auto& e : std::filesystem::directory_iterator("real"))
        real.push_back(e.path().filename().string());
    EXPECT_EQ(real, std::vector<std::string>{"s.txt"});
    // A new file gets what a plain create gives under the umask.
    const mode_t mask = umask(027);
    plat::replace_file("fresh.txt", "x");
    umask(mask);
    EXPECT_EQ(mode_of("fresh.txt"), 0640u);
}

TEST_F(DosFile, AReplaceNeverWritesThroughWhatStandsBesideTheFile) {
    // What an earlier program's temporary name may hold: a link to someone else's file, a
    // folder, a pipe. None of it is touched, and the write goes on.
    TempDir::write("other.txt", "someone else's\r\n");
    ASSERT_EQ(symlink("other.txt", "s.txt.new"), 0);
    std::filesystem::create_directory("s.txt.new.XXXXXX");
    // s.txt does not exist yet, so this makes it. A write that went through the link s.txt.new
    // would show up in other.txt.
    plat::replace_file("s.txt", "new\r\n");
    EXPECT_EQ(TempDir::read("s.txt"), "new\r\n");
    EXPECT_EQ(TempDir::read("other.txt"), "someone else's\r\n");
    EXPECT_TRUE(std::filesystem::is_symlink("s.txt.new"));
    EXPECT_EQ(folder(), (std::vector<std::string>{
                            "other.txt",
                            "s.txt",
                            "s.txt.new",
                            "s.txt.new.XXXXXX",
                        }));
}

TEST_F(DosFile, WhatAKilledSaveLeftIsTakenAwayButNotWhatAnotherSaveIsWriting) {
    // New files of earlier saves: one nobody holds (its save was killed), one that another
    // copy of the game is writing (it holds the file locked), in folders of their own.
    std::filesystem::create_directory("sub");
    // A leftover is known by its name: the file's own name, ".new." and exactly six letters or
    // digits. Ab3xZ9 fits; short has five, toolong seven, Ab-xZ9 a hyphen, and the last name has
    // no ending at all. t.txt.new.Ab3xZ9 fits too, but belongs to another file.
    for (const char* name :
         {"s.txt.new.Ab3xZ9", "sub/s.txt.new.q7R2mK", "s.txt.new.Held01", "t.txt.new.Ab3xZ9",
          "s.txt.new.short", "s.txt.new.toolong", "s.txt.new.Ab-xZ9", "s.txt.new"})
        TempDir::write(name, "part of a save\r\n");
    TempDir::write("other.txt", "someone else's\r\n");
    // Link01 and Fold01 have fitting names but are a link and a folder, so they must stay.
    ASSERT_EQ(symlink("other.txt", "s.txt.new.Link01"), 0);
    std::filesystem::create_directory("s.txt.new.Fold01");
    // A flock belongs to the opening of the file, not to the process. The lock held here therefore
    // stands in the way of a second open in this same process, just as one from another copy of
    // the game would, until the close lets it go.
    const int held = open("s.txt.new.Held01", O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    plat::replace_file("s.txt", "new\r\n");
    // A save tidies the folder its own file is in, so it takes this second one to clear sub.
    plat::replace_file("sub/s.txt", "new\r\n");
    close(held);
    EXPECT_EQ(TempDir::read("s.txt"), "new\r\n");
    EXPECT_EQ(TempDir::read("other.txt"), "someone else's\r\n");
    EXPECT_EQ(folder(), (std::vector<std::string>{
                            "other.txt",
                            "s.txt",
                            "s.txt.new",
                            "s.txt.new.Ab-xZ9",
                            "s.txt.new.Fold01",
                            "s.txt.new.Held01",
                            "s.txt.new.Link01",
                            "s.txt.new.short",
                            "s.txt.new.toolong",
                            "sub",
                            "t.txt.new.Ab3xZ9",
                        }));
    EXPECT_FALSE(std::filesystem::exists("sub/s.txt.new.q7R2mK"));
    // Once its writer has let go, the next save takes it away too.
    plat::replace_file("s.txt", "newer\r\n");
    EXPECT_FALSE(std::filesystem::exists("s.txt.new.Held01"));
}

TEST_F(DosFile, WhatCannotBeReplacedIsRefusedAndLeftAsItWas) {
    // A link to a device or a folder would otherwise have the device or the folder replaced.
    std::filesystem::create_directory("folder");
    const AlarmGuard hang(5, "replacing a named pipe");
    ASSERT_EQ(mkfifo("pipe", 0644), 0);
    ASSERT_EQ(symlink("/dev/null", "device"), 0);
    ASSERT_EQ(symlink("folder", "to_folder"), 0);
    // 5 is for what exists but is no plain file, also when a link leads there; 2 is for a missing
    // folder or an empty name.
    struct Case {
        const char* name;
        int code;
    } cases[] = {{"folder", 5},    {"pipe", 5},          {"device", 5},
                 {"to_folder", 5}, {"missing/s.txt", 2}, {"", 2}};
    for (const auto& c : cases)
        EXPECT_EQ(code_of([&] { plat::replace_file(c.name, "x"); }), c.code) << c.name;
    // Run as root, a rename onto the link's target would turn the machine's /dev/null into a plain
    // file, so the device itself is looked at.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    EXPECT_TRUE(std::filesystem::is_empty("folder"));
    EXPECT_EQ(folder(), (std::vector<std::string>{"device", "folder", "pipe", "to_folder"}));
}

TEST_F(DosFile, AFileTheUserMayNotWriteIsRefusedWithError5) {
    // Root may write anything, so the write is made as an ordinary user.
    TempDir::write("s.txt", "old\r\n");
    ASSERT_EQ(chmod("s.txt", 0444), 0);
    // Anyone may now create and rename files in this folder, so the refusal can only come from the
    // mode of s.txt itself.
    ASSERT_EQ(chmod(".", 0777), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Only the child gives up root, which could not be taken back. 99 tells a failed setuid
        // from a failure code, and _exit leaves without running the destructors and exit handlers
        // copied from the test program.
        if (geteuid() == 0 && setuid(65534) != 0) _exit(99);
        _exit(code_of([] { plat::replace_file("s.txt", "new\r\n"); }));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5);
    EXPECT_EQ(TempDir::read("s.txt"), "old\r\n");
    EXPECT_EQ(mode_of("s.txt"), 0444u);
    EXPECT_EQ(folder(), std::vector<std::string>{"s.txt"});
}

TEST_F(DosFile, AFileLargerThanTheBoundIsRefusedWithoutBeingRead) {
    // Sparse: its size costs no disk, and reading it whole would cost 3 GB of memory.
    for (const char* name : {"huge.txt", "just_over.txt"}) {
        // The shift is done in off_t because 3 GiB does not fit in an int. The other file is a
        // single byte over the bound.
        const off_t size = std::string(name) == "huge.txt" ? off_t{3} << 30
                                                           : static_cast<off_t>(plat::MAX_FILE) + 1;
        TempDir::write(name, "");
        ASSERT_EQ(truncate(name, size), 0);
        plat::TextIn t;
        plat::ByteIn b;
        EXPECT_EQ(code_of([&] { t.open(name); }), 8) << name;
        EXPECT_EQ(code_of([&] { b.open(name); }), 8) << name;
    }
    // The bound itself is still allowed.
    TempDir::write("at_bound.txt", "");
    ASSERT_EQ(truncate("at_bound.txt", static_cast<off_t>(plat::MAX_FILE)), 0);
    plat::ByteIn b;
    EXPECT_EQ(code_of([&] { b.open("at_bound.txt"); }), 0);
}

// Another process makes the file longer than the bound at the moment its reader, which has
// found it small enough, starts to read it: the reader stops at the bound with error 8 instead
// of reading on. The reader runs in a child whose system calls this process follows.
TEST_F(DosFile, AFileThatGrowsWhileItIsReadIsHeldToTheBound) {
    // Ten bytes under the bound, the file passes the check of its size; the 1048576 bytes added
    // later take it well over.
    const off_t start = static_cast<off_t>(plat::MAX_FILE) - 10;
    for (bool bytes : {false, true}) {
        TempDir::write("growing.txt", "");
        ASSERT_EQ(truncate("growing.txt", start), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(99);
            // The child stops itself here so that the parent can set its tracing options before
            // the file is opened.
            raise(SIGSTOP);
            plat::TextIn t;
            plat::ByteIn b;
            _exit(code_of([&] { bytes ? b.open("growing.txt") : t.open("growing.txt"); }));
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // An exit in place of the stop means that the child was not allowed to be traced and left
        // with 99.
        if (WIFEXITED(status)) GTEST_SKIP() << "processes cannot be traced here";
        // TRACESYSGOOD adds 0x80 to the signal of a system call stop, which tells it from an
        // ordinary SIGTRAP. EXITKILL keeps a stopped child from outliving this process.
        ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
        bool grown = false;
        for (;;) {
            // Runs the child to the next entry into or return from a system call. It stands still
            // until the next turn, so the file can be made longer in between without a race.
            ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
            waitpid(pid, &status, 0);
            if (WIFEXITED(status) || WIFSIGNALED(status)) break;
            __ptrace_syscall_info info{};
            // Only the entry will do: on the return from read the bytes would already have been
            // fetched from the shorter file.
            if (!grown && WIFSTOPPED(status) && WSTOPSIG(status) == (SIGTRAP | 0x80) &&
                ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) > 0 &&
                info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr == SYS_read) {
                // The first read of the file: a mebibyte more is written at its end.
                const int fd = open("growing.txt", O_WRONLY | O_APPEND);
                ASSERT_GE(fd, 0);
                const std::string more(1 << 20, 'x');
                ASSERT_EQ(write(fd, more.data(), more.size()), static_cast<ssize_t>(more.size()));
                close(fd);
                grown = true;
            }
        }
        // Without this a child that got its data some other way would leave the growth untested.
        EXPECT_TRUE(grown) << "the reader never read";
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 8) << (bytes ? "ByteIn" : "TextIn");
    }
}

TEST(AbnormalEnd, AnUncaughtExceptionGivesTheScreenBackBeforeItsReport) {
    plat::set_program_name("coiltest");
    // The statement runs in a child process, so neither the hook nor the terminate touches this
    // one. The pattern wants the hook's line directly before the report.
    EXPECT_DEATH(
        {
            plat::set_shutdown_hook([] { std::fputs("screen given back\n", stderr); });
            try {
                throw std::bad_alloc();
            } catch (...) {
                // Called inside the handler, where the bad_alloc is still the current exception
                // and the report can tell what it was.
                std::terminate();
            }
        },
        "screen given back\ncoiltest: not enough memory");
}
