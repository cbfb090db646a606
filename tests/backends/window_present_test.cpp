// The window's pictures against the X server: random changed areas (overlapping, touching, one
// inside another, at every edge, large and small) drawn on the graphics screen, sent through the
// window's own present, and the server's picture read back and compared pixel for pixel with
// the screen in memory after each present. Run on a virtual X server (under_x.sh), once with
// shared memory and once without; WINDOW_TEST_SHM (on, off) says which the server offers.
// googletest first: the X headers define macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>
// clang-format off
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
// clang-format on

#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/graph.h"
#include "platform/sdl/sdl_backend.h"

namespace {

namespace g = plat::gfx;

// The display connection of the window SDL opened, to wait until the server has done what was
// sent.
Display* window_display() {
    for (uint32_t id = 1; id < 16; ++id) {
        SDL_Window* w = SDL_GetWindowFromID(id);
        if (!w) continue;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(w, &info) && info.subsystem == SDL_SYSWM_X11)
            return info.info.x11.display;
    }
    return nullptr;
}

struct Bar {
    int x1, y1, x2, y2, color;
};

std::string describe(const std::vector<Bar>& bars) {
    std::ostringstream s;
    for (const Bar& b : bars)
        s << " (" << b.x1 << "," << b.y1 << ")-(" << b.x2 << "," << b.y2 << ") c" << b.color;
    return s.str();
}

// The changed areas of one picture: around an anchor area, others inside it, reaching out of it
// on one side, touching it, equal to it, along an edge of the screen, or anywhere; now and then
// one larger than a quarter of the screen.
std::vector<Bar> random_bars(std::mt19937& rng, int w, int h) {
    auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % (hi - lo + 1)); };
    std::vector<Bar> bars;
    const int n = pick(1, 8);
    Bar a{pick(0, w - 2), pick(0, h - 2), 0, 0, 0};
    a.x2 = std::min(w - 1, a.x1 + pick(1, w / 3));
    a.y2 = std::min(h - 1, a.y1 + pick(1, h / 3));
    for (int i = 0; i < n; ++i) {
        Bar b = a;
        switch (rng() % 9) {
        case 0: break;  // the anchor itself, or one equal to it
        case 1:         // inside
            b.x1 = pick(a.x1, a.x2);
            b.y1 = pick(a.y1, a.y2);
            b.x2 = pick(b.x1, a.x2);
            b.y2 = pick(b.y1, a.y2);
            break;
        case 2:  // inside but reaching out below, above, to the left or to the right
            b.x1 = pick(a.x1, a.x2);
            b.y1 = pick(a.y1, a.y2);
            b.x2 = pick(b.x1, a.x2);
            b.y2 = pick(b.y1, a.y2);
            switch (rng() % 4) {
            case 0: b.y2 = std::min(h - 1, a.y2 + pick(1, 8)); break;
            case 1: b.y1 = std::max(0, a.y1 - pick(1, 8)); break;
            case 2: b.x1 = std::max(0, a.x1 - pick(1, 8)); break;
            default: b.x2 = std::min(w - 1, a.x2 + pick(1, 8)); break;
            }
            break;
        case 3:  // touching on the right or below
            if (rng() % 2) {
                b.x1 = std::min(w - 1, a.x2 + 1);
                b.x2 = std::min(w - 1, b.x1 + pick(0, 20));
            } else {
                b.y1 = std::min(h - 1, a.y2 + 1);
                b.y2 = std::min(h - 1, b.y1 + pick(0, 20));
            }
            break;
        case 4:  // along an edge of the screen
            switch (rng() % 4) {
            case 0: b = {0, pick(0, h - 1), pick(0, w - 1), 0, 0}; break;
            case 1: b = {pick(0, w - 1), 0, w - 1, 0, 0}; break;
            case 2: b = {pick(0, w - 1), pick(0, h - 1), w - 1, h - 1, 0}; break;
            default: b = {0, pick(0, h - 1), w - 1, h - 1, 0}; break;
            }
            if (b.y2 < b.y1) b.y2 = std::min(h - 1, b.y1 + pick(0, 10));
            if (b.x2 < b.x1) std::swap(b.x1, b.x2);
            if (b.y1 == 0 && b.y2 == 0) b.y2 = pick(0, h - 1);
            break;
        case 5: {  // larger than a quarter of the screen, never all of it
            b.x1 = pick(0, 3);
            b.y1 = pick(1, 3);
            b.x2 = pick(w * 3 / 4, w - 1);
            b.y2 = pick(h * 3 / 4, h - 1);
            break;
        }
        case 6:  // one pixel
            b.x1 = b.x2 = pick(0, w - 1);
            b.y1 = b.y2 = pick(0, h - 1);
            break;
        default:  // anywhere
            b.x1 = pick(0, w - 1);
            b.y1 = pick(0, h - 1);
            b.x2 = std::min(w - 1, b.x1 + pick(0, 60));
            b.y2 = std::min(h - 1, b.y1 + pick(0, 60));
            break;
        }
        b.color = pick(0, 15);
        bars.push_back(b);
    }
    return bars;
}

class WindowPresent : public ::testing::TestWithParam<std::pair<int, int>> {
protected:
    static void SetUpTestSuite() {
        plat::sdl::install();
        reader_ = XOpenDisplay(nullptr);
    }
    static void TearDownTestSuite() {
        g::close();
        plat::pump(0);
        if (reader_) XCloseDisplay(reader_);
    }

    // The server's picture, compared with the screen in memory as the window scales it: the
    // first wrong pixel and how many there are, or empty.
    static std::string difference() {
        const plat::sdl::Layout l = plat::sdl::layout();
        XImage* img =
            XGetImage(reader_, DefaultRootWindow(reader_), 0, 0, static_cast<unsigned>(l.window_w),
                      static_cast<unsigned>(l.window_h), AllPlanes, ZPixmap);
        if (!img) return "no picture from the server";
        const int mw = g::width(), mh = g::height();
        const int ox = (l.window_w - l.picture_w) / 2, oy = (l.window_h - l.picture_h) / 2;
        const std::vector<uint8_t>& fb = g::pixels();
        // Each window pixel shows the screen pixel under its left (top) edge.
        auto source = [](int p, int to, int from) {
            return static_cast<int>(static_cast<int64_t>(p) * from / to);
        };
        long wrong = 0;
        std::string first;
        for (int y = 0; y < l.window_h; ++y) {
            for (int x = 0; x < l.window_w; ++x) {
                uint32_t want = 0;
                const int px = x - ox, py = y - oy;
                if (px >= 0 && py >= 0 && px < l.picture_w && py < l.picture_h) {
                    const int sx = source(px, l.picture_w, mw), sy = source(py, l.picture_h, mh);
                    want = g::PALETTE[fb[static_cast<std::size_t>(sy) * mw + sx]];
                }
                const uint32_t got = static_cast<uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFF;
                if (got == want) continue;
                if (wrong++ == 0) {
                    std::ostringstream s;
                    s << "window pixel (" << x << "," << y << ") is #" << std::hex << got
                      << ", want #" << want;
                    first = s.str();
                }
            }
        }
        XDestroyImage(img);
        if (wrong == 0) return {};
        return first + " (" + std::to_string(wrong) + " wrong pixels)";
    }

    // Sends what changed and waits until the server has done it.
    static void present() {
        plat::sdl::present();
        if (Display* d = window_display()) XSync(d, False);
    }

    static Display* reader_;
};

Display* WindowPresent::reader_ = nullptr;

TEST_P(WindowPresent, ServerShowsTheScreenAfterEveryPresent) {
    ASSERT_NE(reader_, nullptr) << "no X display";
    const char* shm = std::getenv("WINDOW_TEST_SHM");
    if (shm) {
        int major = 0, minor = 0;
        Bool pixmaps = False;
        const bool offered = XShmQueryVersion(reader_, &major, &minor, &pixmaps);
        ASSERT_EQ(offered, std::string(shm) == "on") << "the server's shared memory";
    }
    const auto [w, h] = GetParam();
    g::open(w, h);
    plat::pump(0);
    present();
    ASSERT_EQ(difference(), "") << "the first picture";
    for (uint32_t seed : {7u, 8u, 9u, 1234u}) {
        std::mt19937 rng(seed);
        for (int step = 1; step <= 40; ++step) {
            const std::vector<Bar> bars = random_bars(rng, w, h);
            for (const Bar& b : bars) {
                g::setfillcolor(b.color);
                g::bar(b.x1, b.y1, b.x2, b.y2);
            }
            present();
            const std::string d = difference();
            ASSERT_EQ(d, "") << w << " x " << h << ", seed " << seed << ", step " << step
                             << ", areas" << describe(bars);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, WindowPresent,
                         ::testing::Values(std::pair{640, 480}, std::pair{1280, 1024}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

}  // namespace
