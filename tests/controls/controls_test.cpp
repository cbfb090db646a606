// Key bindings: attribution of keys to players, relative control, the key listing and the
// key-entry dialogue.
#include <gtest/gtest.h>

#include <string>

#include "arena/arena.h"
#include "controls/controls.h"
#include "draw/draw.h"
#include "files/settings.h"
#include "game/state.h"
#include "platform/fake/fake.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "tests/support/players.h"
#include "tests/support/screen_text.h"

namespace {

class Controls : public ::testing::Test {
protected:
    void SetUp() override {
        reset_all();
        plat::fake::install();
        plat::gfx::open(640, 480);
        for (int p = 1; p <= 4; ++p) ::cfg.KE[p] = players::KEYS[p];
    }
    void TearDown() override {
        plat::gfx::close();
        plat::fake::uninstall();
    }
};

TEST(KeyPositions, MatchDirections) {
    const int16_t dirs[] = {0, 4, 3, 1, 2, 0};
    for (int pos = 0; pos <= 5; ++pos) EXPECT_EQ(pos_to_dir(pos), dirs[pos]) << pos;
    for (int16_t d = 1; d <= 4; ++d) EXPECT_EQ(pos_to_dir(key_pos(d)), d) << d;
    EXPECT_EQ(key_pos(0), 0);
    EXPECT_EQ(key_pos(5), 0);
}

TEST_F(Controls, KeyBelongsToTheHighestSlotHoldingIt) {
    ::cfg.KE[3] = "twhg";   // 'w' is up for player 1 and left for player 3
    ::cfg.KE[2] = "ijlkz";  // a fifth character still belongs to its slot
    const struct {
        char key;
        int16_t player;
    } cases[] = {{'w', 3}, {'a', 1}, {'k', 2}, {'z', 2}, {'5', 4}, {'x', 0}};
    for (const auto& c : cases) EXPECT_EQ(WHKEY(c.key), c.player) << c.key;
}

TEST_F(Controls, RelativeControl) {
    // Player 1 "wads": up w, left a, right d, down s.
    const struct {
        const char* what;
        int16_t dlog, di;
        char key;
        int16_t dir;
        char sent;
    } cases[] = {
        {"right from right turns down", 1, 1, 'd', 2, 's'},
        {"left from right turns up", 1, 1, 'a', 4, 'w'},
        {"right from up wraps to right", 4, 4, 'd', 1, 'd'},
        {"left from right wraps to up", 1, 3, 'a', 4, 'w'},
        {"right from down turns left", 2, 2, 'd', 3, 'a'},
        {"left from left turns down", 3, 3, 'a', 2, 's'},
        {"turns follow the heading asked for, not the snake", 2, 4, 'd', 3, 'a'},
        {"down keeps the snake's way", 1, 3, 's', 3, 'a'},
        {"up keeps the snake's way", 4, 2, 'w', 2, 's'},
        {"a heading never set does not wrap below 1", 0, 1, 'a', -1, 'a'},
    };
    for (const auto& c : cases) {
        ::arena.DLOG[1] = c.dlog;
        ::arena.DI[1] = c.di;
        char key = c.key;
        EXPECT_EQ(CONVERT(key), c.dir) << c.what;
        EXPECT_EQ(key, c.sent) << c.what;
    }
}

TEST_F(Controls, RelativeControlUsesTheKeysOwner) {
    ::cfg.KE[3] = "iwlk";  // 'w' is up for player 1 and left for player 3: it belongs to player 3
    ::arena.DLOG[1] = 4;
    ::arena.DLOG[3] = 1;
    ::arena.DI[3] = 1;
    char key = 'w';
    EXPECT_EQ(CONVERT(key), 4);
    EXPECT_EQ(key, 'i');
}

TEST_F(Controls, SameKeyForLeftAndRightTurnsClockwise) {
    ::cfg.KE[1] = "wdds";
    for (int16_t h = 1; h <= 4; ++h) {
        ::arena.DLOG[1] = h;
        char key = 'd';
        EXPECT_EQ(CONVERT(key), h % 4 + 1) << h;
    }
}

TEST_F(Controls, ShortKeyStringKeepsTheKey) {
    ::cfg.KE[1] = "wa";  // edited by hand: no right and no down key
    ::arena.DLOG[1] = 2;
    char key = 'a';
    EXPECT_EQ(CONVERT(key), 1);
    EXPECT_EQ(key, 'a');
}

TEST_F(Controls, ListingPutsEveryKeyInColumnEleven) {
    INT();
    SHOW_KEYS("wads");
    EXPECT_EQ(gfx_text(8, 10, 12), "up        w ");
    EXPECT_EQ(gfx_text(8, 20, 12), "left      a ");
    EXPECT_EQ(gfx_text(8, 30, 12), "right     d ");
    EXPECT_EQ(gfx_text(8, 40, 12), "down      s ");
    EXPECT_EQ(::disp.Y, 50);
}

TEST_F(Controls, ListingOfAShortKeyString) {
    INT();
    SHOW_KEYS("wa");
    EXPECT_EQ(gfx_text(8, 20, 12), "left      a ");
    EXPECT_EQ(gfx_text(8, 30, 12), "right       ");
    EXPECT_EQ(::disp.Y, 50);
}

TEST_F(Controls, EntryIgnoresKeysThatCannotSteer) {
    std::string s = "old!";
    // Enter, Esc, space, 0, '!' and '/' are passed over; the apostrophe and the up arrow count.
    plat::fake::keys(std::string("\r\x1b 0w!/a'") + '\0' + 'H');
    OFFER(s);
    EXPECT_EQ(s, "wa'H");
    EXPECT_EQ(plat::queued_keys(), 0);
    // One prompt line per key; the third had no key to pass over.
    EXPECT_EQ(gfx_text(8, 10, 4), "up: ");
    EXPECT_EQ(gfx_text(8, 30, 9), "right: ' ");
    EXPECT_EQ(::disp.Y, 50);
}

TEST_F(Controls, EntryCannotBeLeftEarlyAndKeepsTheOldKeysUntilItEnds) {
    std::string s = "tfhg";
    plat::fake::keys("wad\r\x1b");
    EXPECT_THROW(OFFER(s), plat::fake::OutOfKeys);
    // What a closed window would save now.
    EXPECT_EQ(s, "tfhg");
}

}  // namespace
