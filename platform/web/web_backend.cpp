// The canvas that mirrors the graphics screen. The screen in memory is the truth; when a wait
// point finds it changed, the page is asked for the browser's next animation frame, and in that
// frame the areas that changed are turned through the palette into a picture in memory and only
// those areas are put onto the canvas, which the page scales to the window: one picture per
// frame, the latest, however many passes the game ran meanwhile. Waiting is done by the page
// (platform/web/page.js): the program's stack is put aside, the browser runs, and a key press
// or the end of the wait brings the program back.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/backend.h"
#include "platform/error.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "platform/pads.h"
#include "platform/web/keys.h"
#include "platform/web/web_backend.h"

namespace {

EM_JS(void, page_canvas_size, (int w, int h), { Module.coilCanvasSize(w, h); });
EM_JS(void, page_blit, (const uint32_t* pixels, int x, int y, int w, int h),
      { Module.coilBlit(pixels, x, y, w, h); });
EM_ASYNC_JS(void, page_wait, (int ms), { await Module.coilWait(ms); });
EM_JS(void, page_wake, (), { Module.coilWake(); });
EM_JS(int, page_frame, (), { return Module.coilFrame() ? 1 : 0; });
EM_JS(void, page_toggle_fullscreen, (), { Module.coilToggleFullscreen(); });
EM_JS(void, page_ending, (), { Module.coilEnding(); });
EM_JS(void, page_state, (const uint8_t* state), { Module.coilState(state); });

}  // namespace

namespace plat::web {

namespace g = plat::gfx;

namespace {

// A program that does not wait (the fastest speeds) still gives the browser its turn this
// often, so that the picture is shown and the keys arrive.
constexpr double YIELD_INTERVAL_MS = 8;

// What the page shows around the canvas (its status line, touch keys, help and controllers)
// comes from these bytes, handed over whenever they change.
enum StateByte : std::size_t {
    ST_FLAGS,        // the ST_... bits below
    ST_FIRST_HUMAN,  // the human player slots, none when first > last
    ST_LAST_HUMAN,   //
    ST_KEYS,         // 4 key positions (up, left, right, down) of players 1..4, 0 for none
    ST_SIZE = ST_KEYS + 16
};
enum StateFlag : uint8_t {
    ST_IN_GAME = 1,  // a game runs, from its set-up to its end
    ST_PAUSED = 2,   // and waits paused
    ST_STARTED = 4,  // and has gone on from its first pause
    ST_REPLAY = 8,   // a recorded game plays
    ST_DIGITS = 16,  // the game reads a menu digit
};

class Canvas : public Backend {
public:
    void pump(int wait_ms) override;
    void pump_until(deadline_clock::time_point deadline) override;
    // Whether the key (named in page_text) was the game's.
    bool key(bool ctrl, bool alt, bool meta, bool repeat);
    // A key byte from the page's own controls, as the keyboard would give it.
    void press(uint8_t c);
    // Something went into the key queue: the program's wait ends.
    void arrived();
    void wake() override { arrived(); }
    // From here on nothing waits: the program is ending, or runs outside its own loop.
    void stop_waiting() { stopped_ = true; }
    bool stopped() const { return stopped_; }
    // The browser's animation frame that ask_frame asked for: the changes go onto the canvas.
    void frame();

private:
    void follow_screen();
    void present();
    void ask_frame();
    void wait(double ms);
    void publish();

    bool open_ = false;
    int w_ = 0, h_ = 0;
    uint32_t pal_[COLOURS] = {};
    std::vector<uint32_t> picture_;  // RGBA as the canvas takes it
    std::vector<g::Rect> rects_;
    bool frame_asked_ = false;  // a frame was asked of the page and has not come yet
    double last_yield_ = 0;
    bool arrived_ = false;
    bool until_ = false;  // a pump_until waits: what arrives does not end its wait
    bool stopped_ = false;
    bool started_ = false;
    uint8_t state_[ST_SIZE] = {};
    bool published_ = false;
};

Canvas the_canvas;

// Text the page hands over: [0] a key's name or a controller's, [1] the key's place.
char page_text[2][64] = {};

void Canvas::publish() {
    uint8_t now[ST_SIZE] = {};
    const PadPlayers* p = pad_players_given();
    const bool in_game = pad_in_game();
    const bool paused = in_game && p && p->paused();
    if (!in_game) started_ = false;
    else if (!paused) started_ = true;
    now[ST_FLAGS] = static_cast<uint8_t>(
        (in_game ? ST_IN_GAME : 0) | (paused ? ST_PAUSED : 0) | (started_ ? ST_STARTED : 0) |
        (p && p->replaying() ? ST_REPLAY : 0) | (digits_by_place() ? ST_DIGITS : 0));
    if (p) {
        now[ST_FIRST_HUMAN] = static_cast<uint8_t>(std::clamp<int>(p->first_human(), 0, 5));
        now[ST_LAST_HUMAN] = static_cast<uint8_t>(std::clamp<int>(p->last_human(), 0, 4));
        for (int16_t player = 1; player <= 4; ++player) {
            const std::string& k = p->keys(player);
            for (std::size_t i = 0; i < 4 && i < k.size(); ++i)
                now[ST_KEYS + (player - 1) * 4 + i] = static_cast<uint8_t>(k[i]);
        }
    } else {
        now[ST_FIRST_HUMAN] = 1;
    }
    if (published_ && std::memcmp(now, state_, ST_SIZE) == 0) return;
    std::memcpy(state_, now, ST_SIZE);
    published_ = true;
    page_state(state_);
}

void Canvas::follow_screen() {
    if (!g::is_open()) {
        open_ = false;
        return;
    }
    if (open_ && g::width() == w_ && g::height() == h_) return;
    w_ = g::width();
    h_ = g::height();
    picture_.assign(static_cast<std::size_t>(w_) * h_, 0xFF000000u);
    for (int c = 0; c < COLOURS; ++c) {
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
            for (int x = r.x1; x <= r.x2; ++x)
                picture_[row + x] = pal_[src[row + x] & (COLOURS - 1)];
        }
        page_blit(picture_.data(), r.x1, r.y1, r.x2 - r.x1 + 1, r.y2 - r.y1 + 1);
    }
}

void Canvas::ask_frame() {
    if (frame_asked_ || !open_ || !g::any_dirty()) return;
    // A hidden page draws at once, as its waits come.
    if (page_frame()) frame_asked_ = true;
    else present();
}

void Canvas::frame() {
    frame_asked_ = false;
    // The frame comes during a wait, after the pump that asked for it has followed the screen;
    // a screen changed in size since then is followed, and drawn, by the next pump.
    if (open_ && g::is_open() && g::width() == w_ && g::height() == h_ && g::any_dirty()) present();
}

void Canvas::wait(double ms) {
    if (stopped_) return;
    page_wait(static_cast<int>(std::ceil(std::max(ms, 0.0))));
    last_yield_ = emscripten_get_now();
}

void Canvas::pump(int wait_ms) {
    follow_screen();
    publish();
    // A wait never leaves a stale picture behind: the next frame shows it.
    ask_frame();
    arrived_ = false;
    const double deadline = emscripten_get_now() + std::max(wait_ms, 0);
    for (;;) {
        const double t = emscripten_get_now();
        if (arrived_ || t >= deadline || stopped_) break;
        wait(deadline - t);
    }
    if (wait_ms <= 0 && emscripten_get_now() >= last_yield_ + YIELD_INTERVAL_MS) wait(0);
}

void Canvas::pump_until(deadline_clock::time_point deadline) {
    follow_screen();
    publish();
    ask_frame();
    // One sleep to the deadline, as the other back ends sleep: keys and network messages that
    // arrive meanwhile are taken after it, and no part of a millisecond is spun away.
    until_ = true;
    for (;;) {
        const double left =
            std::chrono::duration<double, std::milli>(deadline - deadline_clock::now()).count();
        if (left <= 0 || stopped_) break;
        wait(left);
    }
    until_ = false;
}

bool Canvas::key(bool ctrl, bool alt, bool meta, bool repeat) {
    // Once the program ends the keys are the page's again (its button, reloading).
    if (stopped_ || meta) return false;
    if (alt && !ctrl && std::strcmp(page_text[0], "Enter") == 0) {
        if (!repeat) page_toggle_fullscreen();
        return true;
    }
    if (!key_down(page_text[0], page_text[1], ctrl, alt)) return false;
    arrived();
    return true;
}

void Canvas::press(uint8_t c) {
    if (stopped_) return;
    push_key(c);
    arrived();
}

void Canvas::arrived() {
    arrived_ = true;
    if (!until_) page_wake();
}

void ending() {
    the_canvas.stop_waiting();
    page_ending();
}

}  // namespace

void install() {
    set_backend(&the_canvas);
    set_shutdown_hook(ending);
}

}  // namespace plat::web

// The page's side of the keys and the controllers (platform/web/page.js): a key's name and
// place are written into the text buffers first.
extern "C" EMSCRIPTEN_KEEPALIVE char* coil_page_text(int i) { return plat::web::page_text[i & 1]; }

// A key pressed on the keyboard; whether the game took it.
extern "C" EMSCRIPTEN_KEEPALIVE int coil_key(int ctrl, int alt, int meta, int repeat) {
    return plat::web::the_canvas.key(ctrl, alt, meta, repeat);
}

// The animation frame the program asked for.
extern "C" EMSCRIPTEN_KEEPALIVE void coil_frame() { plat::web::the_canvas.frame(); }

// A key byte from a touch control.
extern "C" EMSCRIPTEN_KEEPALIVE void coil_press(int c) {
    plat::web::the_canvas.press(static_cast<uint8_t>(c));
}

// A controller came into seat 1..4 (its name in the first text buffer), or left it.
extern "C" EMSCRIPTEN_KEEPALIVE void coil_pad_seat(int seat) {
    plat::web::page_text[0][sizeof plat::web::page_text[0] - 1] = 0;
    plat::set_pad_seat(seat, plat::web::page_text[0]);
    plat::web::the_canvas.arrived();
}
extern "C" EMSCRIPTEN_KEEPALIVE void coil_pad_unseat(int seat) {
    plat::clear_pad_seat(seat);
    plat::web::the_canvas.arrived();
}

// The controller in a seat pressed a button (plat::PadButton).
extern "C" EMSCRIPTEN_KEEPALIVE void coil_pad_press(int seat, int button) {
    if (plat::web::the_canvas.stopped()) return;
    const int before = plat::queued_keys();
    plat::pad_press(seat, static_cast<plat::PadButton>(button));
    if (plat::queued_keys() != before) plat::web::the_canvas.arrived();
}

// The player that seat drives, 0 for none.
extern "C" EMSCRIPTEN_KEEPALIVE int coil_pad_player(int seat) { return plat::pad_player(seat); }

// Called by the page when it is left or closed: the program ends as when the window is closed.
extern "C" EMSCRIPTEN_KEEPALIVE void coil_page_closed() {
    plat::web::the_canvas.stop_waiting();
    plat::close_now();
}

namespace {

// The page asks the address it came from whether a host serves it.
EM_ASYNC_JS(int, page_host, (char* buf, int size), {
    const text = await Module.coilHost();
    if (!text) return 0;
    stringToUTF8(text, buf, size);
    return 1;
});

}  // namespace

bool plat::web::served_by_host(std::string& host) {
    // An address, a name and a join key.
    char buf[512] = {};
    if (!page_host(buf, sizeof buf)) return false;
    host = buf;
    return true;
}
