// Agreement of a client's game with its host's: the same game played twice agrees at every
// compared pass; a client whose state was changed behind the rules' back (a cell, a heading, a
// score, the food, the random generator's state) is caught at the first compared pass
// after the change; a client that joined late, with sums of passes the host sent none for,
// agrees.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "arena/arena.h"
#include "files/settings.h"
#include "game/headless.h"
#include "game/net/agree.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "tests/support/players.h"

namespace {

using Sums = std::vector<std::pair<uint32_t, uint32_t>>;

constexpr uint32_t PASSES = 900;
constexpr uint32_t CHANGED_AT = 333;

class NetAgree : public ::testing::Test {
protected:
    void SetUp() override { plat::set_throw_on_failure(true); }
    void TearDown() override {
        headless::finish();
        plat::set_throw_on_failure(false);
    }

    // One game of two humans and two computer players; change runs after pass CHANGED_AT.
    static Sums play(const std::function<void()>& change = {}) {
        headless::Setup s;
        s.text = true;
        s.folder = TEST_DATA_DIR;
        s.settings = headless::settings_of(TEST_DATA_DIR);
        players::four(s.settings, 4, 2);
        s.seed = 4242;
        headless::start(s);
        Sums sums;
        for (uint32_t p = 1; p <= PASSES && !headless::ended(); ++p) {
            headless::pass(p % 37 == 0 ? "j" : p % 53 == 0 ? "t" : "");
            if (p == CHANGED_AT && change) change();
            if (agree::compared(p)) sums.emplace_back(p, agree::state_sum());
        }
        headless::finish();
        return sums;
    }

    static uint32_t compare(const Sums& host, const Sums& mine) {
        agree::Ledger l;
        for (const auto& [pass, sum] : host) l.host(pass, sum);
        for (const auto& [pass, sum] : mine) l.mine(pass, sum);
        return l.disagreed();
    }
};

TEST_F(NetAgree, TheSameGameAgreesAtEveryComparedPass) {
    const Sums host = play();
    ASSERT_GT(host.size(), 10u);
    // Sums that say nothing would agree as well: the state moves from one compared pass to
    // the next.
    EXPECT_NE(host[3].second, host[4].second);
    EXPECT_EQ(compare(host, play()), 0u);
}

TEST_F(NetAgree, AChangedClientStateIsCaughtAtTheNextComparedPass) {
    const Sums host = play();
    uint32_t first_after = 0;
    for (const auto& [pass, sum] : host)
        if (!first_after && pass >= CHANGED_AT) first_after = pass;
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"a free cell turned into wall",
         [] {
             for (int x = 1; x < arena.HM - 1; ++x)
                 for (int y = 1; y < arena.VM - 1; ++y)
                     if (arena.MAP[x][y] == 0) {
                         arena.MAP[x][y] = 5;
                         return;
                     }
         }},
        {"a score", [] { ++arena.DEATHI[2]; }},
        {"a snake's length", [] { ++arena.NI[1]; }},
        {"the food's cell", [] { food.XPI[1] = static_cast<int16_t>(food.XPI[1] == 2 ? 3 : 2); }},
        // (One draw more would not do: the rules draw again until a cell suits them, and such a
        // loop may come back into step.)
        {"the random generator's state", [] { plat::randseed(99); }},
    };
    for (const auto& [what, change] : changes) {
        const Sums mine = play(change);
        EXPECT_EQ(compare(host, mine), first_after) << what;
    }
}

TEST_F(NetAgree, ALateJoinerWithSumsOfItsOwnAgrees) {
    const Sums host = play();
    Sums from_the_middle(host.begin() + static_cast<long>(host.size() / 2), host.end());
    EXPECT_EQ(compare(from_the_middle, play()), 0u);
    // A change before the host's first sum that it sent is still caught at that one.
    EXPECT_EQ(compare(from_the_middle, play([] { ++arena.FRAGI[3]; })),
              from_the_middle.front().first);
}

}  // namespace
