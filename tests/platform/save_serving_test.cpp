// A save made while a wait's handler is installed (network play) is written on a thread of its
// own while the handler runs: the file ends the same as without a handler, and the handler
// never runs inside itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/dosfile.h"
#include "platform/error.h"
#include "tests/support/tempdir.h"

namespace {

// What the handler saw and does.
struct Watch {
    int calls = 0;             // times the handler ran
    int inside = 0;            // handlers running now
    int most_inside = 0;       // the most that ran at once
    bool nested_save = false;  // the handler saves b.txt (once)
    bool fails = false;        // the handler fails as a file failure would
};
Watch watch;

bool handler() {
    ++watch.calls;
    watch.most_inside = std::max(watch.most_inside, ++watch.inside);
    if (watch.nested_save) {
        watch.nested_save = false;
        plat::replace_file("b.txt", "nested\r\n");
    }
    --watch.inside;
    if (watch.fails) plat::io_error(plat::ERR_DISK_WRITE, "cannot write", "net.token");
    return false;
}

std::vector<std::string> folder() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator("."))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SaveServing : public ::testing::Test {
protected:
    void SetUp() override {
        plat::set_throw_on_failure(true);
        watch = Watch{};
        plat::set_wait_fd(-1, handler);
    }
    void TearDown() override {
        plat::set_wait_fd(-1, nullptr);
        plat::fail_next_write_after(-1);
    }
    TempDir dir;
};

TEST_F(SaveServing, ASaveRunsTheHandlerAndEndsAsWithoutIt) {
    struct Case {
        const char* what;
        long cut;           // fail_next_write_after, -1: none
        const char* name;   // the file saved
        int code;           // what try_replace_file gives
        const char* after;  // a.txt afterwards
    } cases[] = {
        {"whole", -1, "a.txt", 0, "new\r\n"},
        {"cut after 2 bytes", 2, "a.txt", 101, "old\r\n"},
        {"refused", -1, "sub", 5, "old\r\n"},
        {"folder missing", -1, "missing/a.txt", 2, "old\r\n"},
    };
    std::filesystem::create_directory("sub");
    for (const Case& c : cases) {
        TempDir::write("a.txt", "old\r\n");
        watch.calls = 0;
        plat::fail_next_write_after(c.cut);
        EXPECT_EQ(plat::try_replace_file(c.name, "new\r\n").code, c.code) << c.what;
        EXPECT_EQ(TempDir::read("a.txt"), c.after) << c.what;
        EXPECT_GE(watch.calls, 1) << c.what;
        EXPECT_EQ(folder(), (std::vector<std::string>{"a.txt", "sub"})) << c.what;
    }
    // The cut write used up its budget: the next save is whole.
    plat::replace_file("a.txt", "newer\r\n");
    EXPECT_EQ(TempDir::read("a.txt"), "newer\r\n");
}

TEST_F(SaveServing, ASaveTheHandlerMakesIsWrittenWithoutRunningItAgain) {
    watch.nested_save = true;
    plat::replace_file("a.txt", "outer\r\n");
    EXPECT_EQ(TempDir::read("a.txt"), "outer\r\n");
    EXPECT_EQ(TempDir::read("b.txt"), "nested\r\n");
    EXPECT_EQ(watch.most_inside, 1);
    EXPECT_EQ(folder(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(SaveServing, AFailureInTheHandlerComesAfterTheSaveHasEnded) {
    TempDir::write("a.txt", "old\r\n");
    watch.fails = true;
    EXPECT_THROW(plat::replace_file("a.txt", "new\r\n"), plat::Failure);
    // The write went on to its end before the failure left the save: whole, nothing beside.
    EXPECT_EQ(TempDir::read("a.txt"), "new\r\n");
    EXPECT_EQ(folder(), std::vector<std::string>{"a.txt"});
    // Taken again, the handler runs again.
    watch.fails = false;
    watch.calls = 0;
    plat::replace_file("a.txt", "newer\r\n");
    EXPECT_GE(watch.calls, 1);
}

}  // namespace
