// The reconnect tokens a client keeps in its game folder: one line for each host, and for each
// client of the folder that runs at the same time, so that two clients of one folder joining
// one host never come with the same token (which would end the other's connection).
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "game/net/client.h"
#include "game/state.h"
#include "platform/error.h"
#include "tests/support/tempdir.h"

namespace {

using netplay::cs;

class NetToken : public ::testing::Test {
protected:
    void SetUp() override {
        reset_all();
        plat::set_throw_on_failure(true);
    }
    void TearDown() override {
        for (int fd : open_) ::close(fd);
        reset_all();
        plat::set_throw_on_failure(false);
    }
    // A client run starting: its token for host; the lock it holds stays until the test ends
    // (or `leave`).
    uint64_t run(const std::string& host) {
        cs = netplay::Client{};
        const uint64_t t = netplay::claim_token(host);
        open_.push_back(cs.token_lock);
        return t;
    }
    void leave() {
        ::close(open_.back());
        open_.pop_back();
    }

    TempDir dir_;
    std::vector<int> open_;
};

TEST_F(NetToken, TwoClientsOfOneFolderKeepTokensOfTheirOwn) {
    const std::string A = "127.0.0.1:7373", B = "127.0.0.1:7374";
    EXPECT_EQ(run(A), 0u);
    netplay::keep_token(A, 0x1111);
    // A second client to the same host while the first runs: a line of its own.
    EXPECT_EQ(run(A), 0u);
    netplay::keep_token(A, 0x2222);
    // Another host's line beside them.
    EXPECT_EQ(run(B), 0u);
    netplay::keep_token(B, 0x3333);
    EXPECT_EQ(TempDir::read(netplay::TOKEN_FILE), "127.0.0.1:7373 0000000000001111\n"
                                                  "127.0.0.1:7373 0000000000002222\n"
                                                  "127.0.0.1:7374 0000000000003333\n");
    // All three end; the next runs take the tokens back, one client each.
    leave();
    leave();
    leave();
    EXPECT_EQ(run(B), 0x3333u);
    EXPECT_EQ(run(A), 0x1111u);
    EXPECT_EQ(run(A), 0x2222u);
    EXPECT_EQ(run(A), 0u);
}

TEST_F(NetToken, AnOldTokenFileAndAFileLostMeanwhile) {
    // The file of a client before tokens were kept by line: its one line still counts.
    TempDir::write(netplay::TOKEN_FILE, "10.0.0.2:7373 00000000000000ab\n");
    EXPECT_EQ(run("10.0.0.2:7373"), 0xabu);
    EXPECT_EQ(run("10.0.0.2:7373"), 0u);
    ::unlink(netplay::TOKEN_FILE);
    netplay::keep_token("10.0.0.2:7373", 0xcd);
    EXPECT_EQ(TempDir::read(netplay::TOKEN_FILE), "\n10.0.0.2:7373 00000000000000cd\n");
}

}  // namespace
