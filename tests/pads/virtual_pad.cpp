/*
 * Attaches a virtual joystick to SDL, drives its buttons and left stick through the opened handle,
 * and detaches it again. The instance id taken at the end of the constructor is what unplug later
 * finds the device by. A null handle marks the pad as gone, so a second unplug does nothing.
 */
#include "tests/pads/virtual_pad.h"

#include <stdexcept>
#include <string>

VirtualPad::VirtualPad() {
    SDL_VirtualJoystickDesc d{};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.name = "Virtual pad";
    const int index = SDL_JoystickAttachVirtualEx(&d);
    if (index < 0) throw std::runtime_error(std::string("no virtual joystick: ") + SDL_GetError());
    js_ = SDL_JoystickOpen(index);
    if (!js_) throw std::runtime_error(std::string("cannot open it: ") + SDL_GetError());
    id_ = SDL_JoystickInstanceID(js_);
}

VirtualPad::~VirtualPad() { unplug(); }

void VirtualPad::set(SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(js_, b, down ? SDL_PRESSED : SDL_RELEASED);
}

void VirtualPad::stick(int16_t x, int16_t y) {
    SDL_JoystickSetVirtualAxis(js_, SDL_CONTROLLER_AXIS_LEFTX, x);
    SDL_JoystickSetVirtualAxis(js_, SDL_CONTROLLER_AXIS_LEFTY, y);
}

void VirtualPad::unplug() {
    if (!js_) return;
    // A device index shifts as joysticks come and go, so the present one is looked up by instance
    // id.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id_) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    }
    SDL_JoystickClose(js_);
    js_ = nullptr;
}
