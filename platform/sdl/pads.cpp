#include "platform/sdl/pads.h"

#include <cstdlib>

#include "platform/pads.h"

namespace plat::sdl::pads {

namespace {

// The stick presses a direction when pushed beyond PRESS from the centre, and again only once
// it has come back within RELEASE (a stick resting near the edge of the dead zone would press
// over and over otherwise) or has been turned to another direction. Full travel is 32767.
constexpr int32_t PRESS = 16000;
constexpr int32_t RELEASE = 10000;
// A held direction gives way to a neighbouring one only when the stick is nearer that one by
// a margin, here beyond 55 degrees from the held direction instead of 45: a stick pushed into
// a corner does not flicker between its two sides.
constexpr int32_t TURN_NUM = 10, TURN_DEN = 7;

// Controllers are read this often while the program waits. While the snakes move, the read
// decides the order of the keys of different players within a tick (the move order), so it is
// as often as a common controller reports, 125 times a second. In the menus and in a paused
// game a press only has to arrive. Each read wakes the program, so the waits are not shorter.
constexpr int MOVING_READ_MS = 8;
constexpr int WAITING_READ_MS = 100;

struct Seat {
    SDL_GameController* pad = nullptr;
    SDL_JoystickID id = -1;
    int stick = 0;       // key position the stick holds, 0 at rest
    int16_t shown = -2;  // the player number given to the controller's lights
    bool held[SDL_CONTROLLER_BUTTON_MAX] = {};
};

bool started = false;
Seat seats[PAD_SEATS + 1];

// Key positions: 1 up, 2 left, 3 right, 4 down.
int along_x(int32_t x) { return x < 0 ? 2 : 3; }
int along_y(int32_t y) { return y < 0 ? 1 : 4; }

// The stick's direction as a key position (0 at rest), given the one it held before.
int stick_direction(int held, int32_t x, int32_t y) {
    const int64_t r2 = int64_t{x} * x + int64_t{y} * y;
    const int32_t ax = std::abs(x), ay = std::abs(y);
    const int nearest = ax >= ay ? along_x(x) : along_y(y);
    if (held == 0) return r2 >= int64_t{PRESS} * PRESS ? nearest : 0;
    if (r2 < int64_t{RELEASE} * RELEASE) return 0;
    if (nearest == held) return held;
    // How far the stick still points the held way (negative when it went over to the other side).
    const int32_t toward = held == 1 ? -y : held == 4 ? y : held == 2 ? -x : x;
    const int32_t other = nearest == 1 || nearest == 4 ? ay : ax;
    return int64_t{other} * TURN_DEN > int64_t{toward > 0 ? toward : 0} * TURN_NUM ? nearest : held;
}

Seat* seat_of(SDL_JoystickID id, int* number = nullptr) {
    for (int s = 1; s <= PAD_SEATS; ++s) {
        if (seats[s].pad && seats[s].id == id) {
            if (number) *number = s;
            return &seats[s];
        }
    }
    return nullptr;
}

// The controller at SDL's device index takes the first free seat, if there is one.
void seat(int index) {
    if (!SDL_IsGameController(index) || seat_of(SDL_JoystickGetDeviceInstanceID(index))) return;
    int s = 1;
    while (s <= PAD_SEATS && seats[s].pad) ++s;
    if (s > PAD_SEATS) return;
    SDL_GameController* pad = SDL_GameControllerOpen(index);
    if (!pad) return;
    Seat& t = seats[s];
    t = Seat{};
    t.pad = pad;
    t.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    // A stick already off centre when the controller arrives presses nothing until let go.
    t.stick = stick_direction(0, SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX),
                              SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
    plat::set_pad_seat(s, SDL_GameControllerName(pad));
}

void unseat(int s) {
    SDL_GameControllerClose(seats[s].pad);
    seats[s] = Seat{};
    plat::clear_pad_seat(s);
}

// A seat came free: a controller that found none waiting takes it.
void seat_waiting() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) seat(i);
}

// The controllers that found no free seat, for the keys page.
void count_unseated() {
    int n = 0;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        n += SDL_IsGameController(i) && !seat_of(SDL_JoystickGetDeviceInstanceID(i));
    plat::set_pads_unseated(n);
}

void button(const SDL_ControllerButtonEvent& e) {
    int s = 0;
    Seat* t = seat_of(e.which, &s);
    if (!t || e.button >= SDL_CONTROLLER_BUTTON_MAX) return;
    const bool down = e.state == SDL_PRESSED;
    const bool was = t->held[e.button];
    t->held[e.button] = down;
    if (!down || was) return;
    switch (e.button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: plat::pad_press(s, PadButton::up); break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: plat::pad_press(s, PadButton::left); break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: plat::pad_press(s, PadButton::right); break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: plat::pad_press(s, PadButton::down); break;
    case SDL_CONTROLLER_BUTTON_START: plat::pad_press(s, PadButton::start); break;
    case SDL_CONTROLLER_BUTTON_BACK: plat::pad_press(s, PadButton::back); break;
    default: break;
    }
}

}  // namespace

void start() {
    // SDL would otherwise read the controllers itself, waking the program every millisecond
    // for as long as one is plugged in; update() reads them at the pump's pace instead.
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

void stop() {
    for (int s = 1; s <= PAD_SEATS; ++s)
        if (seats[s].pad) unseat(s);
    plat::set_pads_unseated(0);
    if (started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started = false;
}

bool update() {
    if (!started) return false;
    SDL_GameControllerUpdate();
    bool pressed = false;
    for (int s = 1; s <= PAD_SEATS; ++s) {
        Seat& t = seats[s];
        if (!t.pad) continue;
        const int d =
            stick_direction(t.stick, SDL_GameControllerGetAxis(t.pad, SDL_CONTROLLER_AXIS_LEFTX),
                            SDL_GameControllerGetAxis(t.pad, SDL_CONTROLLER_AXIS_LEFTY));
        if (d != t.stick && d != 0) {
            plat::pad_press(s, static_cast<PadButton>(d));
            pressed = true;
        }
        t.stick = d;
        // Controllers with player lights show the number the keys page calls them by.
        const int16_t p = plat::pad_light(s);
        if (p != t.shown) {
            SDL_GameControllerSetPlayerIndex(t.pad, p - 1);
            t.shown = p;
        }
    }
    return pressed;
}

void handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
        seat(e.cdevice.which);
        count_unseated();
        break;
    case SDL_CONTROLLERDEVICEREMOVED: {
        int s = 0;
        if (seat_of(e.cdevice.which, &s)) {
            unseat(s);
            seat_waiting();
        }
        count_unseated();
        break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: button(e.cbutton); break;
    default: break;
    }
}

int wait_limit_ms() {
    for (int s = 1; s <= PAD_SEATS; ++s)
        if (seats[s].pad) return plat::pad_game_moving() ? MOVING_READ_MS : WAITING_READ_MS;
    return -1;
}

}  // namespace plat::sdl::pads
