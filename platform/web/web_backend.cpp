// The canvas that mirrors the graphics screen. The screen in memory is the truth; at the wait
// points the areas that changed are turned through the palette into a picture in memory and
// only those areas are put onto the canvas, which the page scales to the window. Waiting is
// done by the page (platform/web/page.js): the program's stack is put aside, the browser runs,
// and a key press or the end of the wait brings the program back.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/error.h"
#include "platform/graph.h"
#include "platform/web/keys.h"
#include "platform/web/web_backend.h"

namespace {

EM_JS(void, page_canvas_size, (int w, int h), { Module.coilCanvasSize(w, h); });
EM_JS(void, page_blit, (const uint32_t* pixels, int x, int y, int w, int h),
      { Module.coilBlit(pixels, x, y, w, h); });
EM_ASYNC_JS(void, page_wait, (int ms), { await Module.coilWait(ms); });
EM_JS(void, page_wake, (), { Module.coilWake(); });
EM_JS(void, page_toggle_fullscreen, (), { Module.coilToggleFullscreen(); });
EM_JS(void, page_ending, (), { Module.coilEnding(); });

}  // namespace

namespace plat::web {

namespace g = plat::gfx;

namespace {

// At most one picture per display refresh.
constexpr double PRESENT_INTERVAL_MS = 1000.0 / 60;
// A program that does not wait (the fastest speeds) still gives the browser its turn this
// often, so that the picture is shown and the keys arrive.
constexpr double YIELD_INTERVAL_MS = 8;

class Canvas : public Backend {
public:
    void pump(int wait_ms) override;
    // Whether the key was the game's.
    bool key(const EmscriptenKeyboardEvent& e);
    // From here on nothing waits: the program is ending, or runs outside its own loop.
    void stop_waiting() { stopped_ = true; }

private:
    void follow_screen();
    void present();
    void wait(double ms);

    bool open_ = false;
    int w_ = 0, h_ = 0;
    uint32_t pal_[16] = {};
    std::vector<uint32_t> picture_;  // RGBA as the canvas takes it
    std::vector<g::Rect> rects_;
    double last_present_ = -PRESENT_INTERVAL_MS;
    double last_yield_ = 0;
    bool arrived_ = false;
    bool stopped_ = false;
};

Canvas the_canvas;

void Canvas::follow_screen() {
    if (!g::is_open()) {
        open_ = false;
        return;
    }
    if (open_ && g::width() == w_ && g::height() == h_) return;
    w_ = g::width();
    h_ = g::height();
    picture_.assign(static_cast<std::size_t>(w_) * h_, 0xFF000000u);
    for (int c = 0; c < 16; ++c) {
        const uint32_t rgb = g::PALETTE[c];
        pal_[c] = 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16;
    }
    page_canvas_size(w_, h_);
    open_ = true;
    g::mark_all_dirty();
}

void Canvas::present() {
    bool all = false;
    g::take_dirty(rects_, all);
    if (all) rects_.assign(1, g::Rect{0, 0, w_ - 1, h_ - 1});
    const uint8_t* src = g::pixels().data();
    for (const g::Rect& r : rects_) {
        for (int y = r.y1; y <= r.y2; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * w_;
            for (int x = r.x1; x <= r.x2; ++x) picture_[row + x] = pal_[src[row + x] & 15];
        }
        page_blit(picture_.data(), r.x1, r.y1, r.x2 - r.x1 + 1, r.y2 - r.y1 + 1);
    }
    last_present_ = emscripten_get_now();
}

void Canvas::wait(double ms) {
    if (stopped_) return;
    page_wait(static_cast<int>(std::ceil(std::max(ms, 0.0))));
    last_yield_ = emscripten_get_now();
}

void Canvas::pump(int wait_ms) {
    follow_screen();
    arrived_ = false;
    const double deadline = emscripten_get_now() + std::max(wait_ms, 0);
    for (;;) {
        const double t = emscripten_get_now();
        const bool dirty = open_ && g::any_dirty();
        // A wait never leaves a stale picture behind.
        if (dirty && t >= last_present_ + PRESENT_INTERVAL_MS) present();
        if (arrived_ || t >= deadline || stopped_) break;
        double until = deadline;
        if (open_ && g::any_dirty()) until = std::min(until, last_present_ + PRESENT_INTERVAL_MS);
        wait(until - t);
    }
    if (wait_ms <= 0 && emscripten_get_now() >= last_yield_ + YIELD_INTERVAL_MS) wait(0);
}

bool Canvas::key(const EmscriptenKeyboardEvent& e) {
    // Once the program ends the keys are the page's again (its button, reloading).
    if (stopped_ || e.metaKey) return false;
    if (e.altKey && !e.ctrlKey && std::string_view(e.key) == "Enter") {
        if (!e.repeat) page_toggle_fullscreen();
        return true;
    }
    if (!key_down(e.key, e.ctrlKey, e.altKey)) return false;
    arrived_ = true;
    page_wake();
    return true;
}

EM_BOOL on_key(int, const EmscriptenKeyboardEvent* e, void*) {
    const bool taken = the_canvas.key(*e);
    // The browser keeps its own shortcuts (Ctrl+R, Ctrl+W) even when the game also took the
    // key; any other key the game took does nothing else, so that arrows, Tab and Backspace
    // neither scroll nor leave the page.
    return taken && !(e->ctrlKey && !e->altKey);
}

void ending() {
    the_canvas.stop_waiting();
    page_ending();
}

}  // namespace

void install() {
    set_backend(&the_canvas);
    set_shutdown_hook(ending);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, on_key);
}

}  // namespace plat::web

// Called by the page when it is left or closed: the program ends as when the window is closed.
extern "C" EMSCRIPTEN_KEEPALIVE void coil_page_closed() {
    plat::web::the_canvas.stop_waiting();
    plat::close_now();
}
