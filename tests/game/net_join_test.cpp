// A late joiner's copy of the game so far: the pieces the host sends, pass by pass while its
// game goes on, then the passes that follow as they are played, make the host's recording
// byte for byte, whenever the joiner comes (before the first pass, in the middle of a run of
// empty passes, after many pieces' worth). Every piece is a CHUNK its receiver takes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/headless.h"
#include "game/hooks.h"
#include "game/net/protocol.h"
#include "game/record.h"
#include "platform/error.h"
#include "tests/support/players.h"

namespace {

// What the host sends the joiner, as the host's pass hook sends it: first the transfer's next
// piece, then, once the joiner has every pass, the pass under way.
struct Joiner {
    uint32_t join_at = 0;  // the pass after which it comes
    bool live = false;
    netp::Transfer sent;
    std::string stream;  // what it has: the pieces, then one count per pass
    uint32_t passes = 0;
    int pieces = 0;
    bool pieces_taken = true;  // every piece parsed as a CHUNK of its passes
};
Joiner joiner;

// One piece more; true when the joiner has every pass played.
bool send_piece() {
    Joiner& j = joiner;
    netp::Chunk c;
    bool last = false;
    if (netp::next_piece(rec::current().stream, rec::pass_number(), j.sent, c, last)) {
        std::string bytes;
        netp::encode(c, bytes);
        netp::Chunk got;
        j.pieces_taken = j.pieces_taken && bytes.size() <= netp::MAX_CHUNK + 7 &&
                         netp::parse(bytes, got) && got.passes == c.passes;
        j.stream += got.stream;
        j.passes += got.passes;
        ++j.pieces;
    }
    return last;
}

void pass_done() {
    Joiner& j = joiner;
    if (rec::pass_number() < j.join_at) return;
    if (!j.live) {
        j.live = send_piece();
        if (!j.live) return;
    }
    passes::append_pass(j.stream, rec::pass_keys());
    ++j.passes;
}

class NetJoin : public ::testing::Test {
protected:
    void SetUp() override { plat::set_throw_on_failure(true); }
    void TearDown() override {
        headless::finish();
        net_hooks.pass_done = nullptr;
        plat::set_throw_on_failure(false);
    }
};

TEST_F(NetJoin, ALateJoinersPiecesAndPassesMakeTheHostsRecording) {
    constexpr uint32_t PASSES = 20000;
    struct Case {
        uint32_t join_at;
        int least_pieces;
    };
    // The human presses a key in most passes, so that the stream outgrows a piece many times
    // over, and pauses now and then, which makes runs of empty passes.
    const Case cases[] = {{0, 0}, {1, 1}, {37, 1}, {4321, 2}, {15000, 3}, {PASSES - 1, 3}};
    for (const Case& c : cases) {
        joiner = Joiner{};
        joiner.join_at = c.join_at;
        net_hooks.pass_done = pass_done;
        headless::Setup s;
        s.text = true;
        s.folder = TEST_DATA_DIR;
        s.settings = headless::settings_of(TEST_DATA_DIR);
        players::four(s.settings, 4, 3);
        s.seed = 77;
        headless::start(s);
        uint32_t played = 0;
        for (uint32_t p = 1; p <= PASSES && !headless::ended(); ++p, ++played)
            headless::pass(p % 1000 == 960 || p % 1000 == 0 ? "p" : p % 2 ? "8" : "4");
        // A game that ends during a transfer sends the rest of it at once.
        while (!joiner.live && rec::pass_number() >= joiner.join_at) joiner.live = send_piece();
        const rec::Recording host = rec::so_far();
        headless::finish();
        net_hooks.pass_done = nullptr;
        const std::string at = "joined after pass " + std::to_string(c.join_at);
        ASSERT_GT(played, c.join_at) << at;
        EXPECT_TRUE(joiner.live) << at;
        EXPECT_TRUE(joiner.pieces_taken) << at;
        EXPECT_GE(joiner.pieces, c.least_pieces) << at;
        EXPECT_EQ(joiner.passes, played) << at;
        EXPECT_EQ(passes::merge_runs(joiner.stream), host.stream) << at;
    }
}

}  // namespace
