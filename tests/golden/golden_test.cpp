// The golden games of this program, replayed on the fake back end and played again from their
// scripts: both must end exactly as recorded.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "draw/draw.h"
#include "files/messages.h"
#include "files/strings.h"
#include "game/headless.h"
#include "game/loop.h"
#include "game/record.h"
#include "platform/error.h"
#include "platform/fake/fake.h"
#include "platform/keyboard.h"
#include "tests/golden/golden.h"
#include "tests/support/tempdir.h"

namespace {

#ifdef COIL_TEXT_TESTS
constexpr bool TEXT = true;
#else
constexpr bool TEXT = false;
#endif

const char* const HINT =
    "The golden game no longer ends as recorded. If a change of the rules is meant, record the "
    "golden games again with `make golden` and read the differences in tests/golden.";

std::vector<golden::Game> ours() {
    std::vector<golden::Game> v;
    for (const auto& g : golden::games())
        if (g.text == TEXT) v.push_back(g);
    return v;
}

std::string stored(const golden::Game& g, const char* ext) {
    return TempDir::read(golden::folder() + "/" + g.name + ext);
}

class Golden : public ::testing::TestWithParam<golden::Game> {
protected:
    void TearDown() override {
        graph_done();
        plat::fake::uninstall();
    }
    TempDir dir;
};

}  // namespace

TEST_P(Golden, ReplayEndsAsRecorded) {
    const golden::Game& g = GetParam();
    plat::set_throw_on_failure(true);
    headless::Setup s;
    s.text = TEXT;
    s.folder = TEST_DATA_DIR;
    headless::start_replay(golden::folder() + "/" + g.name + ".rec", s);
    headless::run(UINT32_MAX);
    // A replay writes nothing.
    EXPECT_FALSE(headless::save_recording());
    EXPECT_FALSE(std::filesystem::exists(rec::LAST_FILE));
    plat::push_key('\r');
    end_screen();
    // The end screen of the game, but for its last line: Enter after a replay ends the program.
    std::string want = stored(g, ".txt");
    const std::string menu = "\n| " + ::strs.STR_A[MSG_END_LAST] + "\n";
    const std::size_t at = want.find(menu);
    ASSERT_NE(at, std::string::npos);
    want.replace(at, menu.size(), std::string("\n| ") + rec::REPLAY_END_LINE + "\n");
    EXPECT_EQ(golden::describe(), want) << HINT;
    EXPECT_TRUE(rec::outcome_now() == rec::current().outcome) << HINT;
}

TEST_P(Golden, PlayingTheScriptAgainRecordsTheSameGame) {
    const golden::Game& g = GetParam();
    golden::prepare(g);
    golden::play_script(g);
    EXPECT_EQ(golden::describe(), stored(g, ".txt")) << HINT;
    EXPECT_TRUE(TempDir::read(rec::LAST_FILE) == stored(g, ".rec")) << HINT;
}

// A second game of a program run starts from what the first one left: immunity still running
// and a food wall asked for in its last pass are in its recording, and replayed from there.
TEST(GoldenSecondGame, StartsWithTheImmunityAndTheFoodWallTheFirstLeft) {
    int second_games = 0;
    for (const auto& g : ours()) {
        if (g.first_ms == 0) continue;
        ++second_games;
        const rec::Start st = rec::parse(stored(g, ".rec"), TEXT).start;
        EXPECT_TRUE(st.ww) << g.name;
        int immune = 0;
        for (int p = 1; p <= 4; ++p) immune += st.imc[p] > 0;
        EXPECT_GT(immune, 0) << g.name;
    }
    EXPECT_GT(second_games, 0);
}

INSTANTIATE_TEST_SUITE_P(Games, Golden, ::testing::ValuesIn(ours()),
                         [](const ::testing::TestParamInfo<golden::Game>& i) {
                             return std::string(i.param.name);
                         });
