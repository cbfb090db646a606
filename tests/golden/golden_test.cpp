// The golden games of this program, replayed on the fake back end and played again from their
// scripts: both must end exactly as recorded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "display/display.h"
#include "files/messages.h"
#include "files/strings.h"
#include "game/game.h"
#include "game/record.h"
#include "platform/fake/fake.h"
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
    golden::prepare(g);
    rec::load(golden::folder() + "/" + g.name + ".rec");
    // The screen of the recording, as the program opens it before a replay.
    rec::settings();
    graph_done();
    GRAPH_INIT();
    play();
    // A replay writes nothing.
    EXPECT_FALSE(rec::save());
    EXPECT_FALSE(std::filesystem::exists(rec::LAST_FILE));
    plat::fake::keys("\r");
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
    golden::script(g);
    run_game();
    EXPECT_EQ(golden::describe(), stored(g, ".txt")) << HINT;
    EXPECT_TRUE(TempDir::read(rec::LAST_FILE) == stored(g, ".rec")) << HINT;
}

INSTANTIATE_TEST_SUITE_P(Games, Golden, ::testing::ValuesIn(ours()),
                         [](const ::testing::TestParamInfo<golden::Game>& i) {
                             return std::string(i.param.name);
                         });
