// Game controllers through the real window back end: SDL's virtual joysticks, plugged in and
// pressed inside this process, read by the event pump of a real window (run under Xvfb).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "arena/arena.h"
#include "draw/draw.h"
#include "files/settings.h"
#include "files/strings.h"
#include "game/input.h"
#include "game/loop.h"
#include "game/pads.h"
#include "game/pages.h"
#include "game/state.h"
#include "platform/backend.h"
#include "platform/error.h"
#include "platform/keyboard.h"
#include "platform/pads.h"
#include "platform/sdl/sdl_backend.h"
#include "tests/pads/virtual_pad.h"
#include "tests/support/screen_text.h"
#include "tests/support/tempdir.h"

namespace {

constexpr auto UP = SDL_CONTROLLER_BUTTON_DPAD_UP;
constexpr auto LEFT = SDL_CONTROLLER_BUTTON_DPAD_LEFT;
constexpr auto RIGHT = SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
constexpr auto DOWN = SDL_CONTROLLER_BUTTON_DPAD_DOWN;
constexpr auto START = SDL_CONTROLLER_BUTTON_START;
constexpr auto BACK = SDL_CONTROLLER_BUTTON_BACK;

class Pads : public ::testing::Test {
protected:
    void SetUp() override {
        reset_all();
        text_build = false;
        plat::set_throw_on_failure(true);
        for (const auto& e : std::filesystem::directory_iterator(TEST_DATA_DIR))
            std::filesystem::copy_file(e.path(), e.path().filename());
        ::strs.SPATH = "coilstrs.txt";
        READ_STRINGS();
        INIT();
        plat::sdl::install();
        plat::set_pad_players(&pad_players());
        GRAPH_INIT();
        plat::pump(0);
        ::cfg.NOFBTS = 0;
        ::cfg.NUMP = 4;
        ::cfg.KE[1] = "tfhg";
        ::cfg.KE[2] = "wads";
        ::cfg.KE[3] = "ijlk";
        ::cfg.KE[4] = "8465";
    }
    void TearDown() override {
        pads.clear();
        plat::set_pad_in_game(false);
        graph_done();
        plat::set_pad_players(nullptr);
    }

    // A controller plugged in and seen by the back end.
    VirtualPad& plug() {
        pads.push_back(std::make_unique<VirtualPad>());
        plat::pump(0);
        return *pads.back();
    }
    // Everything in the key queue after one pump.
    static std::string pumped() {
        plat::pump(0);
        std::string s;
        while (plat::queued_keys() > 0) s += static_cast<char>(plat::readkey());
        return s;
    }
    // A button pressed and let go, each seen by one pump; the keys it gave.
    static std::string tap(VirtualPad& pad, SDL_GameControllerButton b) {
        pad.press(b);
        std::string s = pumped();
        pad.release(b);
        return s + pumped();
    }

    TempDir dir;
    std::vector<std::unique_ptr<VirtualPad>> pads;
};

TEST_F(Pads, DpadAndStickPressThePlayersOwnKeys) {
    plat::set_pad_in_game(true);
    VirtualPad& pad = plug();
    EXPECT_EQ(tap(pad, UP), "t");
    EXPECT_EQ(tap(pad, LEFT), "f");
    EXPECT_EQ(tap(pad, RIGHT), "h");
    EXPECT_EQ(tap(pad, DOWN), "g");
    struct {
        int16_t x, y;
        const char* key;
    } const pushes[] = {{0, -32768, "t"}, {-30000, 0, "f"},      {32767, 0, "h"},
                        {0, 20000, "g"},  {-25000, -12000, "f"}, {9000, 31000, "g"}};
    for (const auto& p : pushes) {
        pad.stick(p.x, p.y);
        EXPECT_EQ(pumped(), p.key) << p.x << ", " << p.y;
        pad.stick(0, 0);
        EXPECT_EQ(pumped(), "");
    }
}

TEST_F(Pads, ADirectionStartsAPausedGameAndTurnsTheSnake) {
    ::cfg.NUMP = 2;
    game_setup();
    plat::set_pad_in_game(true);
    VirtualPad& pad = plug();
    ASSERT_TRUE(::game.PAUSE);
    ASSERT_EQ(::arena.DI[1], 1);
    pad.press(DOWN);
    input_stage();
    EXPECT_FALSE(::game.PAUSE);
    EXPECT_EQ(::arena.DI[1], 2);
    EXPECT_EQ(::game.QQQ, "g");
    pad.release(DOWN);
    pad.stick(-30000, 0);
    input_stage();
    EXPECT_EQ(::arena.DI[1], 3);
    EXPECT_EQ(::arena.DI[2], 1);
}

TEST_F(Pads, StartAndBackInTheMenusAndInAGame) {
    VirtualPad& pad = plug();
    EXPECT_EQ(tap(pad, START), "\r");
    EXPECT_EQ(tap(pad, BACK), "\x1b");
    // The menus stay keyboard-driven otherwise.
    EXPECT_EQ(tap(pad, UP), "");
    pad.stick(32767, 0);
    EXPECT_EQ(pumped(), "");
    pad.stick(0, 0);
    plat::set_pad_in_game(true);
    EXPECT_EQ(tap(pad, START), "p");
    EXPECT_EQ(tap(pad, BACK), "\x1b");
    EXPECT_EQ(tap(pad, SDL_CONTROLLER_BUTTON_A), "");
}

TEST_F(Pads, StartPausesARunningGameAndGoesOn) {
    ::cfg.NUMP = 1;
    game_setup();
    plat::set_pad_in_game(true);
    VirtualPad& pad = plug();
    pad.press(START);
    input_stage();
    EXPECT_FALSE(::game.PAUSE) << "Start begins the paused game";
    pad.release(START);
    input_stage();
    pad.press(START);
    input_stage();
    EXPECT_TRUE(::game.PAUSE) << "Start pauses the running game";
    pad.release(START);
    input_stage();
    pad.press(BACK);
    input_stage();
    EXPECT_TRUE(::arena.EXT) << "Back ends it";
}

TEST_F(Pads, TheStickHeldPastTheDeadZoneGivesOneKey) {
    plat::set_pad_in_game(true);
    VirtualPad& pad = plug();
    // At rest and within the dead zone: nothing.
    for (int16_t x : {0, 8000, 15000, -15000}) {
        pad.stick(x, 0);
        EXPECT_EQ(pumped(), "") << x;
    }
    std::string keys;
    for (int16_t x : {20000, 32767, 26000, 12000, 30000, 11000, 32767}) {
        pad.stick(x, 3000);
        keys += pumped();
    }
    EXPECT_EQ(keys, "h") << "held past the dead zone, swaying but never back within it";
    pad.stick(5000, 0);
    EXPECT_EQ(pumped(), "");
    pad.stick(16000, 0);
    EXPECT_EQ(pumped(), "h") << "let go and pushed again";
    // Into the corner and along it: the held side stays until the stick is well past it.
    pad.stick(30000, 30000);
    EXPECT_EQ(pumped(), "");
    pad.stick(23000, 30000);
    EXPECT_EQ(pumped(), "");
    pad.stick(14000, 30000);
    EXPECT_EQ(pumped(), "g");
    pad.stick(30000, 30000);
    EXPECT_EQ(pumped(), "");
    // Flicked over to the other side between two reads.
    pad.stick(-30000, 0);
    EXPECT_EQ(pumped(), "f");
}

TEST_F(Pads, TheDpadGivesOneKeyPerPress) {
    plat::set_pad_in_game(true);
    VirtualPad& pad = plug();
    pad.press(RIGHT);
    EXPECT_EQ(pumped(), "h");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pumped(), "") << "held: no repeats";
    pad.press(UP);
    EXPECT_EQ(pumped(), "t") << "a second direction while the first is held";
    pad.release(RIGHT);
    pad.release(UP);
    EXPECT_EQ(pumped(), "");
}

TEST_F(Pads, ControllersTakeTheHumanSlotsInOrder) {
    ::cfg.NOFBTS = 1;
    ::cfg.NUMP = 3;
    plat::set_pad_in_game(true);
    VirtualPad& a = plug();
    VirtualPad& b = plug();
    VirtualPad& c = plug();
    EXPECT_EQ(tap(a, UP), "w");
    EXPECT_EQ(tap(b, UP), "i");
    EXPECT_EQ(tap(c, UP), "") << "beyond the human slots a controller does nothing";
    EXPECT_EQ(tap(c, START), "");
    EXPECT_EQ(plat::pad_seat_of(1), 0) << "a computer player gets no controller";
    EXPECT_EQ(plat::pad_seat_of(2), 1);
    EXPECT_EQ(plat::pad_seat_of(3), 2);
    // The first one goes: the others keep their players, a new one takes the free slot.
    a.unplug();
    plat::pump(0);
    EXPECT_EQ(plat::pad_seat_of(2), 0);
    EXPECT_EQ(tap(b, UP), "i");
    VirtualPad& d = plug();
    EXPECT_EQ(tap(d, UP), "w");
    EXPECT_EQ(plat::pad_seat_of(2), 1);
    // Fewer computer players in the menu: every seat moves up to its new human slot.
    ::cfg.NOFBTS = 0;
    EXPECT_EQ(tap(d, UP), "t");
    EXPECT_EQ(tap(b, UP), "w");
    EXPECT_EQ(tap(c, UP), "i");
}

TEST_F(Pads, AFifthControllerWaitsForAFreeSeat) {
    plat::set_pad_in_game(true);
    std::vector<VirtualPad*> four;
    for (int i = 0; i < 4; ++i) four.push_back(&plug());
    VirtualPad& fifth = plug();
    EXPECT_EQ(tap(fifth, UP), "");
    four[2]->unplug();
    plat::pump(0);
    EXPECT_EQ(tap(fifth, UP), "i") << "the third seat came free";
    EXPECT_EQ(tap(*four[3], UP), "8");
}

TEST_F(Pads, UnpluggedWhileHeldAndPluggedInAgain) {
    plat::set_pad_in_game(true);
    VirtualPad& a = plug();
    a.press(LEFT);
    a.stick(0, 32767);
    std::string held = pumped();
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, "fg");
    a.unplug();
    EXPECT_EQ(pumped(), "");
    EXPECT_EQ(plat::pad_seat_of(1), 0);
    VirtualPad& b = plug();
    EXPECT_EQ(tap(b, LEFT), "f") << "the seat is given again";
}

TEST_F(Pads, FourControllersAtOnceTurnFourSnakes) {
    game_setup();
    ::game.PAUSE = false;
    plat::set_pad_in_game(true);
    std::vector<VirtualPad*> four;
    for (int i = 0; i < 4; ++i) four.push_back(&plug());
    for (int p = 1; p <= 4; ++p) ::arena.DI[p] = 1;
    four[0]->press(UP);
    four[1]->press(DOWN);
    four[2]->stick(0, -32768);
    four[3]->press(DOWN);
    input_stage();
    EXPECT_EQ(::game.QQQ.size(), 4u);
    EXPECT_NE(::game.QQQ.find('t'), std::string::npos);
    EXPECT_NE(::game.QQQ.find('s'), std::string::npos);
    EXPECT_NE(::game.QQQ.find('i'), std::string::npos);
    EXPECT_NE(::game.QQQ.find('5'), std::string::npos);
    EXPECT_EQ(::arena.DI[1], 4);
    EXPECT_EQ(::arena.DI[2], 2);
    EXPECT_EQ(::arena.DI[3], 4);
    EXPECT_EQ(::arena.DI[4], 2);
}

TEST_F(Pads, KeyStringsWithoutAPositionGiveNothingForIt) {
    plat::set_pad_in_game(true);
    ::cfg.KE[1] = "w";
    ::cfg.KE[2] = std::string("a\0c", 3);
    VirtualPad& a = plug();
    VirtualPad& b = plug();
    EXPECT_EQ(tap(a, UP), "w");
    EXPECT_EQ(tap(a, DOWN), "");
    EXPECT_EQ(tap(b, LEFT), "") << "a zero byte is no key";
    EXPECT_EQ(tap(b, RIGHT), "c");
}

// Runs `before` ahead of every pump of the window back end.
class BeforePumps : public plat::Backend {
public:
    BeforePumps(plat::Backend* real, std::function<void()> before)
        : real_(real), before_(std::move(before)) {}
    void pump(int wait_ms) override {
        before_();
        real_->pump(wait_ms);
    }

private:
    plat::Backend* real_;
    std::function<void()> before_;
};

TEST_F(Pads, TheKeysPageFollowsControllersPluggedInWhileItIsShown) {
    ::cfg.NOFBTS = 1;
    const std::string two = ::strs.STR_A[50];
    const std::string shown =
        two + std::string(20 - 1 - two.size(), ' ') + "controller 2: Virtual pad";
    int pumps = 0;
    BeforePumps around(plat::backend(), [&] {
        // The page waits: a controller is plugged in; once the page shows it, the player leaves.
        if (++pumps == 1) pads.push_back(std::make_unique<VirtualPad>());
        if (gfx_line(14) == shown || pumps == 50) plat::push_key('9');
    });
    plat::set_backend(&around);
    page_keys();
    plat::sdl::install();
    EXPECT_EQ(gfx_line(14), shown);
    EXPECT_LT(pumps, 50);
}

// Beside each player the controller that drives it, by the number its lights show; on the line
// below the players the controllers that drive nobody.
TEST_F(Pads, TheKeysPageShowsWhichControllerDrivesWhichPlayer) {
    ::cfg.NOFBTS = 2;
    VirtualPad& a = plug();
    VirtualPad& b = plug();
    VirtualPad& c = plug();
    plat::push_key('9');
    page_keys();
    const std::string one = ::strs.STR_A[49], three = ::strs.STR_A[51], four = ::strs.STR_A[73];
    auto beside = [](const std::string& heading, const std::string& pad) {
        return heading + std::string(20 - 1 - heading.size(), ' ') + pad;
    };
    // The headings stand on lines 8, 14, 20 and 26, player 4's keys on 27 to 30; the page's
    // box starts on line 33.
    EXPECT_EQ(gfx_line(8), one);
    EXPECT_EQ(gfx_line(20), beside(three, "controller 3: Virtual pad"));
    EXPECT_EQ(gfx_line(26), beside(four, "controller 4: Virtual pad"));
    EXPECT_EQ(gfx_line(31), "");
    EXPECT_EQ(gfx_line(32), "controllers waiting: Virtual pad");
    const std::string box = gfx_line(33);
    plat::pump(0);
    EXPECT_EQ(a.lights(), 3);
    EXPECT_EQ(b.lights(), 4);
    EXPECT_EQ(c.lights(), 0) << "beyond the human players";
    // Two more, and the seats are full: the fifth waits for one.
    plug();
    plug();
    plat::push_key('9');
    page_keys();
    EXPECT_EQ(gfx_line(32), "controllers waiting: Virtual pad, Virtual pad, 1 more");
    EXPECT_EQ(gfx_line(33), box);
    // Every player human: the first four drive them, by their own numbers.
    ::cfg.NOFBTS = 0;
    plat::push_key('9');
    page_keys();
    EXPECT_EQ(gfx_line(8), beside(one, "controller 1: Virtual pad"));
    EXPECT_EQ(gfx_line(32), "controllers waiting: 1 more");
    plat::pump(0);
    EXPECT_EQ(a.lights(), 1);
    EXPECT_EQ(c.lights(), 3);
    // No controller waits: the line stays empty.
    pads.pop_back();
    plat::pump(0);
    plat::push_key('9');
    page_keys();
    EXPECT_EQ(gfx_line(32), "");
}

}  // namespace
