// The settings file when the program is stopped while it writes it: the write cut short after
// every number of bytes, as a full disk cuts it; a child process running SCH killed with
// SIGKILL before and after every system call of the write; and a child killed at random
// moments while it rewrites the file over and over. Afterwards the file must always be the
// whole old text or the whole new one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "files/settings.h"
#include "files/strings.h"
#include "game/state.h"
#include "platform/dosfile.h"
#include "platform/error.h"
#include "tests/support/tempdir.h"

namespace {

const char* const OLD = "20\r\n50\r\n3\r\n2\r\n100\r\n12\r\nwads\r\n  ijl\r\n8465\r\ntfhg\r\n"
                        "1\r\n1\r\n1\r\n4\r\n5\r\n600\r\n1\r\n2\r\n1\r\n1\r\n700\r\n9\r\n1\r\n";

// Other values in every field, and a longer file, so that no cut of one is the other.
void set_new_values() {
    ::cfg.NCYCLES = 128;
    ::cfg.FDEL = 123456;
    ::cfg.NUMP = 4;
    ::cfg.NOFBTS = 1;
    ::cfg.FLP_I = 250;
    ::cfg.ES = 64;
    ::cfg.KE[1] = "qzxc";
    ::cfg.KE[2] = "HKMP";
    ::cfg.KE[3] = "'123";
    ::cfg.KE[4] = "6789";
    ::cfg.HL = ::cfg.HS = ::cfg.RP = ::cfg.TWALLS = ::cfg.KBUF = ::cfg.KMODE = ::cfg.RC = false;
    ::cfg.TNP = ::cfg.IMP = ::cfg.DHP = 10;
    ::cfg.IMMC = 10000;
    ::cfg.RESCODE = 1;
    ::cfg.DHHC = 1000;
}

// The temporary files of writes that were cut off before their rename; with remove, they are
// taken away as well.
int temporaries(bool remove = false) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        if (e.path().filename().string().rfind("coil.cfg.new", 0) != 0) continue;
        ++n;
        if (remove) std::filesystem::remove(e.path());
    }
    return n;
}

void load_old_values() {
    ::strs.STR_A[1] = "old.cfg";
    INIT();
    ::strs.STR_A[1] = "coil.cfg";
}

class SettingsKill : public ::testing::Test {
protected:
    void SetUp() override {
        reset_all();
        plat::set_throw_on_failure(true);
        TempDir::write("old.cfg", OLD);
        load_old_values();
        ::strs.STR_A[1] = "coil.cfg";
        set_new_values();
        SCH();
        new_text = TempDir::read("coil.cfg");
        ASSERT_NE(new_text, OLD);
        ASSERT_GT(new_text.size(), std::string(OLD).size());
    }

    // The file is one of the two whole texts; counts which.
    void expect_whole(const std::string& what) {
        const std::string now = TempDir::read("coil.cfg");
        if (now == new_text) {
            ++found_new;
        } else if (now == OLD) {
            ++found_old;
        } else {
            ++broken;
            ADD_FAILURE() << "coil.cfg broken (" << now.size() << " bytes) " << what;
        }
    }

    void report(const char* how, const char* what) {
        std::printf("[ %s ] %d %s: %d old files, %d new files, %d broken\n", how,
                    found_old + found_new + broken, what, found_old, found_new, broken);
    }

    TempDir dir;
    std::string new_text;
    int found_old = 0, found_new = 0, broken = 0;
};

// In a child: the report of a failed write goes nowhere, and the child ends without running
// anything of the parent's (no test framework, no exit handlers).
[[noreturn]] void child_sch(long cut) {
    const int null = ::open("/dev/null", O_WRONLY);
    dup2(null, 2);
    set_new_values();
    if (cut >= 0) plat::fail_next_write_after(cut);
    try {
        SCH();
    } catch (const plat::Failure& e) {
        _exit(e.code);
    }
    _exit(0);
}

enum class Outcome { KILLED, FINISHED, NO_TRACING };
constexpr int NO_TRACING_STATUS = 99;

// Runs SCH (with the write cut after `cut` bytes, -1 for a whole write) in a traced child and
// kills it at its stop-th system-call stop after SCH began; entry and exit of each call are
// stops of their own.
Outcome kill_at_stop(long cut, int stop) {
    const pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return Outcome::FINISHED;
    }
    if (pid == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(NO_TRACING_STATUS);
        raise(SIGSTOP);
        child_sch(cut);
    }
    int status;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) return Outcome::NO_TRACING;
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    for (int seen = 0;;) {
        ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
        waitpid(pid, &status, 0);
        if (WIFEXITED(status) || WIFSIGNALED(status)) return Outcome::FINISHED;
        if (WIFSTOPPED(status) && WSTOPSIG(status) == (SIGTRAP | 0x80) && ++seen == stop) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return Outcome::KILLED;
        }
    }
}

}  // namespace

TEST_F(SettingsKill, AWriteCutShortAfterAnyNumberOfBytesLeavesTheOldFile) {
    for (long cut = 0; cut < static_cast<long>(new_text.size()); ++cut) {
        TempDir::write("coil.cfg", OLD);
        plat::fail_next_write_after(cut);
        EXPECT_THROW(SCH(), plat::Failure);
        expect_whole("after a write cut after " + std::to_string(cut) + " bytes");
        EXPECT_EQ(temporaries(), 0);
    }
    report("cut short", "cuts");
    EXPECT_EQ(found_old, static_cast<int>(new_text.size()));
}

TEST_F(SettingsKill, KilledBeforeAndAfterEverySystemCallOfTheWrite) {
    // A whole write, and writes cut short, so that a kill also finds a part of the new text
    // beside the file.
    const long size = static_cast<long>(new_text.size());
    for (long cut : {-1L, 0L, 1L, size / 2, size - 1}) {
        for (int stop = 1;; ++stop) {
            TempDir::write("coil.cfg", OLD);
            const Outcome run = kill_at_stop(cut, stop);
            if (run == Outcome::NO_TRACING) GTEST_SKIP() << "processes cannot be traced here";
            if (run == Outcome::FINISHED) break;
            expect_whole("cut after " + std::to_string(cut) + " bytes, killed at stop " +
                         std::to_string(stop));
        }
    }
    report("killed at system calls", "kill points");
    RecordProperty("kill_points", found_old + found_new + broken);
    EXPECT_EQ(broken, 0);
    // Killed before the rename the old text is whole, after it the new one.
    EXPECT_GT(found_old, 0);
    EXPECT_GT(found_new, 0);
    // What a killed write leaves beside the file does not hinder the next one, which leaves
    // nothing of its own.
    const int left = temporaries();
    SCH();
    EXPECT_EQ(TempDir::read("coil.cfg"), new_text);
    EXPECT_EQ(temporaries(), left);
}

TEST_F(SettingsKill, WhatAKilledWriteLeftIsTakenAwayByTheNextWrite) {
    // Killed at each system call in turn until a kill leaves the new file beside the old one.
    for (int stop = 1;; ++stop) {
        TempDir::write("coil.cfg", OLD);
        const Outcome run = kill_at_stop(-1, stop);
        if (run == Outcome::NO_TRACING) GTEST_SKIP() << "processes cannot be traced here";
        ASSERT_EQ(run, Outcome::KILLED) << "no kill left a new file behind";
        if (temporaries() > 0) break;
    }
    ASSERT_EQ(temporaries(), 1);
    SCH();
    EXPECT_EQ(TempDir::read("coil.cfg"), new_text);
    EXPECT_EQ(temporaries(), 0);
}

TEST_F(SettingsKill, KilledAtRandomMomentsWhileRewritingTheFile) {
    // How long one write takes here, so that the kills spread over a few of them.
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) SCH();
    const auto one = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::steady_clock::now() - t0) /
                     20;
    std::mt19937 rng(7);
    std::uniform_int_distribution<long> delay(0, 3 * one.count() + 50);

    int inside = 0;
    for (int run = 0; run < 300; ++run) {
        TempDir::write("coil.cfg", OLD);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(ready[0]);
            // The old text and the new one, in turn, for ever; the parent hears when it starts.
            if (write(ready[1], "r", 1) != 1) _exit(1);
            for (bool fresh = true;; fresh = !fresh) {
                if (fresh) set_new_values();
                else load_old_values();
                SCH();
            }
        }
        close(ready[1]);
        char c;
        const bool started = read(ready[0], &c, 1) == 1;
        close(ready[0]);
        if (started) std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
        kill(pid, SIGKILL);
        int status;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(started);
        inside += temporaries();
        expect_whole("after a kill in run " + std::to_string(run));
        temporaries(true);
    }
    report("killed at random moments", "kills");
    std::printf("[ killed at random moments ] %d kills left a new file not yet renamed\n", inside);
    EXPECT_EQ(broken, 0);
}

TEST_F(SettingsKill, TwoProgramsSavingAtOnceBothGoOnAndTheLastWriterWins) {
    // Two children rewrite the file in turns with texts of their own, as two copies of the game
    // on one folder do; COIL_RACE_ROUNDS sets how often (the long form: 1000 and more).
    const char* env = std::getenv("COIL_RACE_ROUNDS");
    const int rounds = env ? std::atoi(env) : 200;
    pid_t pids[2];
    for (int c = 0; c < 2; ++c) {
        pids[c] = fork();
        ASSERT_GE(pids[c], 0);
        if (pids[c] == 0) {
            if (c == 0) set_new_values();
            else load_old_values();
            for (int r = 0; r < rounds; ++r) {
                try {
                    SCH();
                } catch (const plat::Failure& f) {
                    std::fprintf(stderr, "%s\n", f.what());
                    _exit(1);
                }
            }
            _exit(0);
        }
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
    }
    expect_whole("after two writers");
    EXPECT_EQ(temporaries(), 0);
}
