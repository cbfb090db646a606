// coilgfx as a player meets it, with two game controllers that exist only inside this process
// (SDL's virtual joysticks). The program is the real game on the real window back end; a script
// between the game and the back end plugs the controllers in and plays with them:
//   - controller 1 is plugged in at once, controller 2 once a game waits paused;
//   - the controllers alone steer: each snake is sent across its way four times and must go
//     three cells that way (d-pad on controller 1, d-pad and stick on controller 2); the first
//     directions also start the paused game;
//   - Start pauses the game; the program prints where the heads are ("heads ...") and waits
//     for the file "shot-taken", so that the caller can check the picture on the X server;
//   - Back ends the game, Start leaves the end screen, both controllers are unplugged.
// The menus are the caller's, through the keyboard. Progress lines go to stdout; a fault
// prints "FAIL ..." and ends the program with status 1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "arena/arena.h"
#include "draw/draw.h"
#include "files/settings.h"
#include "game/menu.h"
#include "game/pads.h"
#include "game/state.h"
#include "platform/backend.h"
#include "platform/error.h"
#include "platform/graph.h"
#include "platform/pads.h"
#include "platform/sdl/sdl_backend.h"
#include "tests/pads/virtual_pad.h"

namespace {

[[noreturn]] void fail(const char* what, int p) {
    std::printf("FAIL %s (snake %d)\n", what, p);
    std::fflush(stdout);
    std::exit(1);
}

// A cell in pixels: its centre.
int centre(int16_t cell) { return cell * ::cfg.ES + ::cfg.ES / 2; }

// One snake steered by its controller: sent across its way towards a point of its own half of
// the arena (so that the two snakes keep apart and away from the walls), and again once it has
// gone three cells the way it was sent.
class Steer {
public:
    void plug() { pad = std::make_unique<VirtualPad>(); }

    void send(int p) {
        p_ = p;
        const int16_t x = ::arena.PIX[p][1], y = ::arena.PIY[p][1];
        const int16_t tx = static_cast<int16_t>(p == 1 ? ::arena.HM / 4 : 3 * ::arena.HM / 4),
                      ty = ::arena.VM / 2;
        const bool vertical = ::arena.DI[p] == 1 || ::arena.DI[p] == 3;
        want_ = vertical ? (y < ty ? 2 : 4) : (x < tx ? 1 : 3);
        // Controller 2 uses its stick for every second turn.
        by_stick_ = p == 2 && turns % 2 == 1;
        if (by_stick_) {
            const int16_t full = 32767;
            pad->stick(want_ == 1   ? full
                       : want_ == 3 ? -full
                                    : 0,
                       want_ == 2   ? full
                       : want_ == 4 ? -full
                                    : 0);
        } else {
            held_ = want_ == 1   ? SDL_CONTROLLER_BUTTON_DPAD_RIGHT
                    : want_ == 2 ? SDL_CONTROLLER_BUTTON_DPAD_DOWN
                    : want_ == 3 ? SDL_CONTROLLER_BUTTON_DPAD_LEFT
                                 : SDL_CONTROLLER_BUTTON_DPAD_UP;
            pad->press(held_);
        }
        taken_ = false;
        std::printf("controller %d sends snake %d %s by %s\n", p, p,
                    want_ == 1   ? "right"
                    : want_ == 2 ? "down"
                    : want_ == 3 ? "left"
                                 : "up",
                    by_stick_ ? "stick" : "d-pad");
    }

    // The snake took the direction and has gone three cells along it: the turn is done.
    bool followed() {
        const int p = p_;
        if (!::arena.LI[p]) fail("the snake died", p);
        if (::arena.DI[p] != want_) return false;
        if (!taken_) {
            sx_ = ::arena.PIX[p][1];
            sy_ = ::arena.PIY[p][1];
            taken_ = true;
            if (by_stick_) pad->stick(0, 0);
            else pad->release(held_);
        }
        const int dx = want_ == 1 ? 1 : want_ == 3 ? -1 : 0;
        const int dy = want_ == 2 ? 1 : want_ == 4 ? -1 : 0;
        const int ox = ::arena.PIX[p][1] - sx_, oy = ::arena.PIY[p][1] - sy_;
        const int along = ox * dx + oy * dy;
        if (ox * dy != 0 || oy * dx != 0 || along < 0)
            fail("the snake left the way it was sent", p);
        if (along < 3) return false;
        ++turns;
        return true;
    }

    std::unique_ptr<VirtualPad> pad;
    int turns = 0;

private:
    int p_ = 1;
    int16_t want_ = 0;
    SDL_GameControllerButton held_ = SDL_CONTROLLER_BUTTON_INVALID;
    bool by_stick_ = false;
    bool taken_ = false;
    int16_t sx_ = 0, sy_ = 0;
};

constexpr int TURNS = 4;

class Script : public plat::Backend {
public:
    explicit Script(plat::Backend* real) : real_(real) {}
    void pump(int wait_ms) override {
        real_->pump(wait_ms);
        step();
        std::fflush(stdout);
    }

private:
    enum Stage { menu, plugging, turning, pausing, shot, ending, leaving, done };

    // Start or Back on controller 1, held as long as a quick press of a player's: the back end
    // reads the controllers between its waits, not at every pump.
    void tap(SDL_GameControllerButton b) {
        snakes_[1].pad->press(b);
        tapped_ = b;
        tapped_at_ = std::chrono::steady_clock::now();
    }

    void step() {
        if (stage_ == done) return;
        if (!snakes_[1].pad) {
            if (!plat::gfx::is_open()) return;
            snakes_[1].plug();
            std::printf("controller 1 plugged in\n");
        }
        if (tapped_ != SDL_CONTROLLER_BUTTON_INVALID) {
            if (std::chrono::steady_clock::now() - tapped_at_ < TAP_HELD) return;
            snakes_[1].pad->release(tapped_);
            tapped_ = SDL_CONTROLLER_BUTTON_INVALID;
            return;
        }
        switch (stage_) {
        case menu:
            if (!plat::pad_in_game() || !::game.PAUSE) break;
            snakes_[2].plug();
            std::printf("controller 2 plugged in; the game waits paused\n");
            stage_ = plugging;
            break;
        case plugging:
            if (plat::pad_seat_of(2) == 0) break;
            // Both at once: the first direction also starts the game.
            snakes_[1].send(1);
            snakes_[2].send(2);
            stage_ = turning;
            break;
        case turning:
            for (int p = 1; p <= 2; ++p)
                if (snakes_[p].turns < TURNS && snakes_[p].followed() && snakes_[p].turns < TURNS)
                    snakes_[p].send(p);
            if (snakes_[1].turns == TURNS && snakes_[2].turns == TURNS) {
                tap(SDL_CONTROLLER_BUTTON_START);
                stage_ = pausing;
            }
            break;
        case pausing:
            if (!::game.PAUSE) break;
            std::filesystem::remove("shot-taken");
            std::printf("heads");
            for (int p = 1; p <= 2; ++p)
                std::printf(" %d %d #%06X", centre(::arena.PIX[p][1]), centre(::arena.PIY[p][1]),
                            plat::gfx::PALETTE[::arena.HCI[p]]);
            std::printf("\n");
            stage_ = shot;
            break;
        case shot:
            if (!std::filesystem::exists("shot-taken")) break;
            tap(SDL_CONTROLLER_BUTTON_BACK);
            stage_ = ending;
            break;
        case ending:
            if (plat::pad_in_game()) break;
            std::printf("end screen\n");
            tap(SDL_CONTROLLER_BUTTON_START);
            stage_ = leaving;
            break;
        case leaving:
            // Back in the main menu: both controllers go.
            snakes_[1].pad.reset();
            snakes_[2].pad.reset();
            std::printf("main menu; controllers unplugged\n");
            stage_ = done;
            break;
        case done: break;
        }
    }

    plat::Backend* real_;
    Stage stage_ = menu;
    Steer snakes_[3];
    SDL_GameControllerButton tapped_ = SDL_CONTROLLER_BUTTON_INVALID;
    std::chrono::steady_clock::time_point tapped_at_;
    static constexpr auto TAP_HELD = std::chrono::milliseconds(60);
};

}  // namespace

int main() {
    plat::set_program_name("coilgfx");
    text_build = false;
    plat::sdl::install();
    static Script script(plat::backend());
    plat::set_backend(&script);
    plat::set_pad_players(&pad_players());
    plat::set_close_handler(close_requested);
    if (startup()) main_menu();
    graph_done();
    return 0;
}
