#pragma once
// A game controller that exists only inside this process: one of SDL's virtual joysticks,
// described as a game controller with every button and axis SDL knows. It is plugged in when
// made and unplugged when destroyed (or by unplug); what it does arrives at the next pump.
#include <SDL2/SDL.h>

#include <cstdint>

class VirtualPad {
public:
    VirtualPad();
    ~VirtualPad();
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    void press(SDL_GameControllerButton b) { set(b, true); }
    void release(SDL_GameControllerButton b) { set(b, false); }
    void set(SDL_GameControllerButton b, bool down);
    // The left stick, each axis -32768..32767 (y grows downwards).
    void stick(int16_t x, int16_t y);
    void unplug();
    bool plugged() const { return js_ != nullptr; }
    // The number its player lights show, 0 when they are off.
    int lights() const { return js_ ? SDL_JoystickGetPlayerIndex(js_) + 1 : 0; }

private:
    SDL_Joystick* js_ = nullptr;
    SDL_JoystickID id_ = -1;
};
