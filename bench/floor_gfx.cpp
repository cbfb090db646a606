// The least a windowed game at 125 ticks per second must do, to set the processor use and the
// wakeups of coilgfx against: one sleep per tick to an absolute deadline, and at every other
// tick (62.5 pictures per second) eight small images of 16 x 16 pixels put into a window of
// the screen's size on the X server in $DISPLAY. Runs until killed.
//   floor_gfx
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <vector>

#include "bench/floor_tick.h"

int main() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    const int screen = DefaultScreen(d);
    const int w = DisplayWidth(d, screen), h = DisplayHeight(d, screen);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = BlackPixel(d, screen);
    const Window win = XCreateWindow(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(w),
                                     static_cast<unsigned>(h), 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XStoreName(d, win, "floor_gfx");
    XMapWindow(d, win);
    const GC gc = XCreateGC(d, win, 0, nullptr);
    std::vector<uint32_t> pixels(16 * 16);
    XImage* img =
        XCreateImage(d, DefaultVisual(d, screen), static_cast<unsigned>(DefaultDepth(d, screen)),
                     ZPixmap, 0, reinterpret_cast<char*>(pixels.data()), 16, 16, 32, 0);
    XFlush(d);
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (unsigned tick = 0;; ++tick) {
        sleep_to_next_tick(next);
        if (tick % 2) continue;
        for (uint32_t& p : pixels) p = (tick * 2654435761u) & 0xFFFFFF;
        for (int i = 0; i < 8; ++i)
            XPutImage(d, win, gc, img, 0, 0, static_cast<int>((tick * 16 + i * 160) % (w - 16)),
                      (i * 128) % (h - 16), 16, 16);
        XFlush(d);
    }
}
