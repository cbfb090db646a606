#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/dosfile.h"
#include "platform/error.h"
#include "tests/support/tempdir.h"

namespace {

class DosFile : public ::testing::Test {
protected:
    void SetUp() override { plat::set_throw_on_failure(true); }
    TempDir dir;
};

std::vector<std::string> all_lines(const std::string& bytes) {
    TempDir::write("t.txt", bytes);
    plat::TextIn f;
    f.open("t.txt");
    std::vector<std::string> lines;
    while (!f.eof()) lines.push_back(f.readln());
    return lines;
}

int code_of(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const plat::Failure& e) {
        return e.code;
    }
    return 0;
}

}  // namespace

TEST_F(DosFile, LineEndsAndCtrlZ) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r\n\r\nc", {"a", "b", "", "c"}},
        {"a\r\nb\x1a" "c\r\nd\r\n", {"a", "b"}},
        {"\x1a" "abc", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(all_lines(c.bytes), c.lines) << c.bytes;
}

TEST_F(DosFile, LongLineKeeps255AndSkipsTheRest) {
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
    EXPECT_EQ(f.read_int(), 0);
    EXPECT_EQ(f.readln(), "");
    EXPECT_TRUE(f.eof());
}

TEST_F(DosFile, NumbersReachTheLimitsOf32Bits) {
    // -2147483648 is what an older version wrote as a delay into the settings file.
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {{"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN}, {"+2147483647", INT32_MAX},
                 {"-0", 0}, {"0002147483647", INT32_MAX}};
    for (const auto& c : cases) {
        TempDir::write("n.txt", std::string(c.text) + "\r\n");
        plat::TextIn f;
        f.open("n.txt");
        EXPECT_EQ(f.read_int(), c.value) << c.text;
    }
}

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

TEST_F(DosFile, OpenFailuresGiveTheirCodes) {
    std::filesystem::create_directory("folder");
    plat::TextIn f;
    EXPECT_EQ(code_of([&] { f.open("missing.txt"); }), 2);
    EXPECT_EQ(code_of([&] { f.open("nodir/x.txt"); }), 2);
    EXPECT_EQ(code_of([&] { f.open("folder"); }), 5);
    EXPECT_EQ(code_of([&] { f.open(""); }), 2);
}

TEST_F(DosFile, ANamedPipeOrALinkLoopIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo("pipe", 0644), 0);
    ASSERT_EQ(symlink("loop", "loop"), 0);
    plat::TextIn t;
    plat::ByteIn b;
    EXPECT_EQ(code_of([&] { t.open("pipe"); }), 5);
    EXPECT_EQ(code_of([&] { b.open("pipe"); }), 5);
    EXPECT_EQ(code_of([&] { t.open("loop"); }), 3);
    // The new settings go to a file beside the old one; a pipe of that name nobody reads.
    ASSERT_EQ(mkfifo("s.txt.new", 0644), 0);
    plat::TextOut o;
    o.create("s.txt");
    o.writeln("x");
    EXPECT_EQ(code_of([&] { o.close(); }), 5);
}

TEST_F(DosFile, ByteFileReadsAtPositionsAndFailsPastTheEnd) {
    TempDir::write("b.bin", std::string("\x01\x02\xff", 3));
    plat::ByteIn b;
    b.open("b.bin");
    b.seek(2);
    EXPECT_EQ(b.read(), 0xff);
    EXPECT_TRUE(b.eof());
    EXPECT_EQ(code_of([&] { b.read(); }), 100);
    b.seek(0);
    EXPECT_EQ(b.read(), 1);
}

TEST_F(DosFile, WrittenTextHasCrLfAndReplacesTheOldFileWhole) {
    TempDir::write("s.txt", "old\r\n");
    plat::TextOut o;
    o.create("s.txt");
    o.writeln("one");
    o.write("two");
    o.writeln("");
    EXPECT_EQ(TempDir::read("s.txt"), "old\r\n");  // nothing reaches the disk before close
    o.close();
    EXPECT_EQ(TempDir::read("s.txt"), "one\r\ntwo\r\n");
    EXPECT_FALSE(std::filesystem::exists("s.txt.new"));
}

TEST_F(DosFile, AWriteCutShortLeavesTheOldFile) {
    TempDir::write("s.txt", "old\r\n");
    for (long cut : {0L, 1L, 5L}) {
        plat::TextOut o;
        o.create("s.txt");
        o.writeln("a much longer new text");
        plat::fail_next_write_after(cut);
        EXPECT_EQ(code_of([&] { o.close(); }), 101);
        EXPECT_EQ(TempDir::read("s.txt"), "old\r\n");
        EXPECT_FALSE(std::filesystem::exists("s.txt.new"));
    }
}
