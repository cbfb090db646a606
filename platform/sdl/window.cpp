// The window that mirrors the graphics screen. The screen in memory is the truth; at the wait
// points the areas that changed are turned through the palette straight into the window
// surface, scaled with whole pixels, and only those areas are sent to the display. On X11 the
// changed areas are sent by the program itself, without waiting for the server's answer.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/shm.h>
#include <time.h>

#include <unistd.h>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/error.h"
#include "platform/graph.h"
#include "platform/sdl/keys.h"
#include "platform/sdl/pads.h"
#include "platform/sdl/sdl_backend.h"

namespace plat::sdl {

namespace g = plat::gfx;

namespace {

// The largest picture of the shape mw x mh that fits in w x h, into fw x fh.
void fit_shape(int mw, int mh, int w, int h, int& fw, int& fh) {
    if (static_cast<int64_t>(w) * mh <= static_cast<int64_t>(h) * mw) {
        fw = w;
        fh = static_cast<int>(static_cast<int64_t>(mh) * w / mw);
    } else {
        fh = h;
        fw = static_cast<int>(static_cast<int64_t>(mw) * h / mh);
    }
}

class Window : public Backend {
public:
    void pump(int wait_ms) override;
    void pump_until(deadline_clock::time_point deadline) override;
    void title(const char* text) override;
    void present();
    void close();
    Layout layout() const { return {sw_, sh_, dw_, dh_}; }

private:
    bool follow_screen();
    void open(int w, int h);
    void make_window(const SDL_DisplayMode& desk);
    bool drain();
    void show(bool opened);
    bool wait_events(deadline_clock::time_point until);
    bool wait(deadline_clock::time_point deadline, bool stop_on_events);
    void start_pads();
    void handle(const SDL_Event& e);
    void toggle_fullscreen();
    void cover_desktop();
    void fit(SDL_Surface* s);
    void fit(int w, int h);
    std::string take_visual();
    void convert(const g::Rect& r, uint8_t* dst, int pitch);
    template <class P>
    void convert_as(const g::Rect& r, uint8_t* dst, int pitch);
    void make_image();
    void drop_image();
    void put(const g::Rect& r);
    bool covered(std::size_t i) const;

    SDL_Window* win_ = nullptr;
    const char* title_ = "coilgfx";
    SDL_Surface* surf_ = nullptr;
    bool relayout_ = true;
    bool full_ = true;
    int mw_ = 0, mh_ = 0;                    // the screen's mode
    int sw_ = 0, sh_ = 0;                    // the window surface
    int dw_ = 0, dh_ = 0, ox_ = 0, oy_ = 0;  // the picture inside it
    // First window column (row) of each screen column (row); entry mw_ (mh_) is dw_ (dh_).
    std::vector<int> xs_, ys_;
    uint32_t pal_[plat::COLOURS] = {};
    bool direct_ = true;         // pixels of px_bytes_ bytes are written in place
    int px_bytes_ = 4;           // 4 on a window surface that is written in place
    std::vector<uint32_t> row_;  // otherwise one row in ARGB8888, converted by SDL
    std::vector<g::Rect> rects_;
    std::vector<SDL_Rect> sent_;
    deadline_clock::duration interval_ = std::chrono::microseconds(16667);
    deadline_clock::time_point last_present_{};  // the last picture that was not a repaint
    bool sent_since_drain_ = false;
    bool damaged_ = false;
    // When a wait last ended with nothing arriving.
    deadline_clock::time_point quiet_since_{};
    // The X connection, waited on with the time in one sleep; -1 on other drivers.
    int x_fd_ = -1;
    // Network traffic asked the wait for events to end.
    bool net_wake_ = false;
    // On X11 the changed areas go to the server by the program itself, and are flushed
    // without waiting: SDL would put them from the window surface, each row of an area on a
    // page of its own, and wait for the server's answer to every picture, a second wakeup per
    // picture. The window surface is still drawn whole when the window lost its picture.
    // Each area is turned into pixels at the next free place of a shared memory segment, and
    // only the request goes through the connection; the segment is used again from its start
    // after the server has answered once, so that nothing it has still to read is overwritten.
    // Where shared memory cannot be attached (a server elsewhere), the areas go as images
    // copied into the connection, one after another through a small buffer.
    Display* x_display_ = nullptr;
    ::Window x_window_ = 0;
    GC x_gc_ = nullptr;
    XImage* x_image_ = nullptr;  // the shape of one area; null: SDL sends the areas
    XShmSegmentInfo shm_{};
    bool shm_on_ = false;
    std::size_t shm_size_ = 0, shm_next_ = 0;
    std::unique_ptr<uint32_t[]> stage_;
    std::size_t stage_size_ = 0;
    // Full screen is asked of the window manager. Without one (a bare X server) the window
    // simply covers the screen: asking nobody would cost a wait for an answer at every
    // change, at the start and at the end.
    bool wm_ = true;
    // Some key came in the last wait: the next one ends soon, for what an input method sends
    // after it by other ways than the X connection.
    bool keys_came_ = false;
    bool pads_started_ = false;
    // Where SDL has no window surface for the screen's pixels (a 30-bit or an 8-bit X screen),
    // every picture goes to the server by the program itself, whole repaints too, in the
    // visual's own pixels: the palette turned into its colour masks, or colours allocated in
    // its colour map. x_black_ is the border around the picture.
    bool x_only_ = false;
    unsigned long x_black_ = 0;
};

Window the_window;
constexpr auto QUIET_FOR = std::chrono::milliseconds(1);

// A signal that ends the program (0: none yet), taken at the next pump, where the window can be
// closed outside the signal handler.
volatile std::sig_atomic_t ending_signal = 0;

extern "C" void on_signal(int sig) { ending_signal = sig; }

// SIGINT and SIGQUIT end the program at once, as in the terminal build: the window closes,
// nothing is saved, and the status is 128 + the signal. SIGHUP and SIGTERM are acted on as a
// closed window is, at the wait point: a game under way is saved (and a host's clients told
// its end), the settings are not written, and the status is 128 + the signal too.
void catch_signals() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sigfillset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &sa, nullptr);
}

void end_on_signal() {
    const int sig = ending_signal;
    if (!sig) return;
    if (sig == SIGHUP || sig == SIGTERM) {
        ending_signal = 0;
        if (sig == SIGHUP) plat::request_hangup();
        else plat::request_terminate();
        return;
    }
    run_shutdown_hook();
    _exit(128 + sig);
}

// SDL falls back on drivers that show nothing (offscreen, dummy) when there is no display; a
// game nobody can see would wait for keys for ever, so those count only when asked for by name
// (SDL_VIDEODRIVER, as tests do).
void start_video() {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked && *asked) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            plat::fatal(1, std::string("cannot open a window: ") + SDL_GetError());
        return;
    }
    std::string why;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string d = SDL_GetVideoDriver(i);
        if (d == "offscreen" || d == "dummy" || d == "evdev") continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, d.c_str());
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return;
        why += (why.empty() ? "" : "; ") + d + ": " + SDL_GetError();
    }
    if (why.empty()) why = "no display driver";
    plat::fatal(1, "cannot open a window: " + why);
}

// A window manager that follows the common conventions names a window of its own on the root
// window.
bool window_manager_runs(Display* d) {
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                           &n, &after, &data) == Success &&
        data) {
        found =
            type == XA_WINDOW && format == 32 && n == 1 && *reinterpret_cast<::Window*>(data) != 0;
        XFree(data);
    }
    return found;
}

void Window::title(const char* text) {
    title_ = text;
    if (win_) SDL_SetWindowTitle(win_, title_);
}

// A hidden window as large as the desktop, full screen (for the reason cover_desktop gives),
// and where it is an X window, its connection.
void Window::make_window(const SDL_DisplayMode& desk) {
    win_ = SDL_CreateWindow(title_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, desk.w, desk.h,
                            SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_HIDDEN);
    if (!win_) plat::fatal(1, std::string("cannot open a window: ") + SDL_GetError());
    x_fd_ = -1;
    x_display_ = nullptr;
    wm_ = true;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(win_, &info) && info.subsystem == SDL_SYSWM_X11) {
        x_display_ = info.info.x11.display;
        x_window_ = info.info.x11.window;
        x_fd_ = ConnectionNumber(x_display_);
        wm_ = window_manager_runs(x_display_);
    }
    if (!wm_) {
        SDL_SetWindowFullscreen(win_, 0);
        cover_desktop();
    }
}

void Window::open(int w, int h) {
    // Without this SDL sends the window surface through software OpenGL, several times slower.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The signals are ours (catch_signals), not turned into a close of the window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    start_video();
    SDL_DisplayMode desk;
    if (SDL_GetDesktopDisplayMode(0, &desk) != 0) {
        desk.w = w;
        desk.h = h;
    }
    make_window(desk);
    x_only_ = false;
    if (!SDL_GetWindowSurface(win_)) {
        std::string why = SDL_GetError();
        if (x_display_) {
            // The pictures are then the program's own, in the screen's own visual, whose
            // colours show as they are wherever the window is (SDL may have taken another
            // visual of the screen's depth, whose colour map nobody installs).
            XWindowAttributes a;
            const int screen = DefaultScreen(x_display_);
            if (XGetWindowAttributes(x_display_, x_window_, &a) &&
                a.visual != DefaultVisual(x_display_, screen)) {
                const std::string id =
                    std::to_string(XVisualIDFromVisual(DefaultVisual(x_display_, screen)));
                SDL_DestroyWindow(win_);
                SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, id.c_str());
                make_window(desk);
            }
            const std::string visual = x_display_ ? take_visual() : "not an X window";
            if (visual.empty()) x_only_ = true;
            else why += "; " + visual;
        }
        if (!x_only_) plat::fatal(1, "cannot open a window: " + why);
    }
    SDL_ShowWindow(win_);
    full_ = true;
    SDL_ShowCursor(SDL_DISABLE);
    mw_ = w;
    mh_ = h;
    relayout_ = true;
    SDL_DisplayMode dm;
    int hz = 60;
    if (SDL_GetCurrentDisplayMode(std::max(SDL_GetWindowDisplayIndex(win_), 0), &dm) == 0 &&
        dm.refresh_rate > 0)
        hz = dm.refresh_rate;
    interval_ = std::chrono::microseconds(1000000 / hz);
    last_present_ = {};
    g::mark_all_dirty();
}

void Window::close() {
    if (!win_) return;
    drop_image();
    // Unmapped first, the window goes from the screen at once, and SDL, which takes a window
    // out of full screen before it destroys it, only changes the window's property instead of
    // asking the window manager and waiting for it.
    if (x_display_) XUnmapWindow(x_display_, x_window_);
    SDL_DestroyWindow(win_);
    win_ = nullptr;
    surf_ = nullptr;
    pads::stop();
    pads_started_ = false;
    SDL_Quit();
}

// The window opens and closes with the screen in memory, and follows a change of mode. Says
// whether it has just opened.
bool Window::follow_screen() {
    if (!g::is_open()) {
        close();
        return false;
    }
    if (!win_) {
        open(g::width(), g::height());
        return true;
    }
    if (g::width() != mw_ || g::height() != mh_) {
        mw_ = g::width();
        mh_ = g::height();
        if (!full_) SDL_SetWindowSize(win_, mw_, mh_);
        relayout_ = true;
        g::mark_all_dirty();
    }
    return false;
}

// A full-screen window is also given the desktop's size: without a window manager (a bare X
// server) nobody else would make it cover the screen.
void Window::cover_desktop() {
    SDL_Rect b;
    if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(win_), 0), &b) != 0) return;
    SDL_SetWindowSize(win_, b.w, b.h);
    SDL_SetWindowPosition(win_, b.x, b.y);
}

void Window::toggle_fullscreen() {
    if (full_) {
        if (wm_) SDL_SetWindowFullscreen(win_, 0);
        // The mode's size, scaled down (aspect kept) when the desktop is smaller.
        SDL_Rect usable;
        int w = mw_, h = mh_;
        const int display = std::max(SDL_GetWindowDisplayIndex(win_), 0);
        if (SDL_GetDisplayUsableBounds(display, &usable) == 0) {
            int top = 0, left = 0, bottom = 0, right = 0;
            SDL_GetWindowBordersSize(win_, &top, &left, &bottom, &right);
            int uw = usable.w - left - right, uh = usable.h - top - bottom;
            if (uw > 0 && uh > 0 && (w > uw || h > uh)) {
                fit_shape(mw_, mh_, uw, uh, w, h);
            }
        }
        SDL_SetWindowSize(win_, w, h);
        SDL_SetWindowPosition(win_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        SDL_ShowCursor(SDL_ENABLE);
        full_ = false;
    } else {
        cover_desktop();
        if (wm_) SDL_SetWindowFullscreen(win_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_ShowCursor(SDL_DISABLE);
        full_ = true;
    }
    relayout_ = true;
    g::mark_all_dirty();
}

void Window::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT: plat::request_close(); break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
            g::mark_all_dirty();
            damaged_ = true;
        }
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            relayout_ = true;
            damaged_ = true;
            g::mark_all_dirty();
        }
        break;
    case SDL_KEYDOWN:
        if ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) &&
            (e.key.keysym.mod & KMOD_ALT)) {
            if (!e.key.repeat) toggle_fullscreen();
        } else {
            key_down(e.key.keysym);
        }
        break;
    case SDL_TEXTINPUT: text_input(e.text.text); break;
    default: pads::handle(e); break;
    }
}

// Every event that has arrived, read from the display once; handle is the one place where
// they are dispatched.
bool Window::drain() {
    SDL_PumpEvents();
    sent_since_drain_ = false;
    bool any = pads::update();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        if (e.type == SDL_KEYDOWN || e.type == SDL_TEXTINPUT) keys_came_ = true;
        handle(e);
        any = true;
    }
    return any;
}

// At most one picture per display refresh, give or take a tenth: at a tick rate above the
// refresh rate every other tick is shown rather than every tick plus a wakeup in between. The
// window's first picture goes at once, and so does a window that lost its picture (exposed or
// resized, as when it has just become full screen).
void Window::show(bool opened) {
    if (opened || !g::any_dirty()) return;
    if (damaged_ || deadline_clock::now() - last_present_ >= interval_ - interval_ / 10) present();
}

// Sleeps until events (or a signal) arrive or the clock reaches until; says whether any did.
// On X11 the connection and the time are waited on together, to the nanosecond; elsewhere SDL
// waits in whole milliseconds. Game controllers are read by SDL's pump, not seen on the
// connection: while they are on, the sleeps are short.
bool Window::wait_events(deadline_clock::time_point until) {
    using namespace std::chrono;
    auto left = until - deadline_clock::now();
    if (left <= deadline_clock::duration::zero()) return false;
    deadline_clock::duration most = left;
    if (keys_came_) most = milliseconds(20);
    // SDL cannot wake the program for a controller: while one is plugged in, they are read
    // between shorter sleeps.
    const int pads_ms = pads::wait_limit_ms();
    if (pads_ms >= 0) most = std::min(most, deadline_clock::duration(milliseconds(pads_ms)));
    keys_came_ = false;
    if (x_fd_ < 0) {
        // Without an event to fill in, SDL leaves the one that came in the queue.
        const auto ms = duration_cast<milliseconds>(std::min(left, most)).count();
        return SDL_WaitEventTimeout(nullptr, static_cast<int>(std::max<milliseconds::rep>(ms, 1)));
    }
    const auto ns = duration_cast<nanoseconds>(std::min(left, most)).count();
    const timespec t{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    // The second descriptor is network play's socket, when there is one.
    pollfd p[2]{{x_fd_, POLLIN, 0}, {plat::wait_fd(), POLLIN, 0}};
    // A signal ends the sleep too, so that the caller can look at what it asked for.
    const int n = ppoll(p, 2, &t, nullptr);
    if (n > 0 && (p[1].revents & POLLIN) && plat::wait_fd_ready()) net_wake_ = true;
    return n > 0 || (n < 0 && errno == EINTR) || pads_ms >= 0;
}

// Waits until the deadline, taking events as they come, and sends a picture left to draw when
// its refresh comes, unless the wait ends within a refresh after that anyway. With
// stop_on_events it returns when events arrived; says whether any did.
bool Window::wait(deadline_clock::time_point deadline, bool stop_on_events) {
    start_pads();
    bool arrived = false;
    for (auto now = deadline_clock::now(); now < deadline; now = deadline_clock::now()) {
        auto until = deadline;
        if (g::any_dirty() && last_present_ + 2 * interval_ < deadline)
            until = std::max(last_present_ + interval_, now);
        const bool got = (wait_events(until) && drain()) || std::exchange(net_wake_, false);
        end_on_signal();
        if (plat::close_pending()) return true;
        if (!got && until == deadline) quiet_since_ = deadline_clock::now();
        arrived = arrived || got;
        if (got && stop_on_events) break;
        if (g::any_dirty() && (damaged_ || deadline_clock::now() >= last_present_ + interval_)) {
            present();
            if (drain()) {
                arrived = true;
                if (stop_on_events) break;
            }
        }
    }
    return arrived;
}

// The game controllers start once the window's first pictures are out, when nothing is left to
// show, or at the first wait: reading the system's devices takes 2 ms and would only delay them.
void Window::start_pads() {
    if (pads_started_) return;
    pads::start();
    pads_started_ = true;
}

void Window::pump(int wait_ms) {
    end_on_signal();
    if (plat::close_pending()) return;
    const bool opened = follow_screen();
    if (!win_) {
        if (wait_ms > 0) SDL_Delay(static_cast<uint32_t>(wait_ms));
        end_on_signal();
        return;
    }
    show(opened);
    if (!opened && !g::any_dirty()) start_pads();
    const auto now = deadline_clock::now();
    // Right after a wait that ended with nothing arriving, nothing new has come yet.
    if (wait_ms <= 0 && now - quiet_since_ < QUIET_FOR) return;
    if (drain()) {
        if (!plat::close_pending()) show(false);
        return;
    }
    if (wait_ms <= 0) return;
    wait(now + std::chrono::milliseconds(wait_ms), true);
    if (!plat::close_pending()) show(false);
}

void Window::pump_until(deadline_clock::time_point deadline) {
    end_on_signal();
    if (plat::close_pending()) return;
    const bool opened = follow_screen();
    if (!win_) {
        std::this_thread::sleep_until(deadline);
        end_on_signal();
        return;
    }
    show(opened);
    if (!opened && !g::any_dirty()) start_pads();
    // Events are read after a picture was sent, since the X library may have queued some
    // while it sent it, and the wait watches only the connection; otherwise only when time
    // has passed since the last look.
    if (sent_since_drain_ || deadline_clock::now() - quiet_since_ >= QUIET_FOR) drain();
    if (!plat::close_pending()) wait(deadline, false);
}

// The pixel value of an 8-bit colour channel under a visual's mask.
unsigned long channel(uint32_t v, unsigned long mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const unsigned long most = mask >> shift;
    return ((v * most + 127) / 255) << shift;
}

// The window's own visual, where SDL has no surface for it: the size of its pixels, and the
// palette in its pixel values. Says why when no picture can be had.
std::string Window::take_visual() {
    XWindowAttributes a;
    if (!XGetWindowAttributes(x_display_, x_window_, &a)) return "the window has no visual";
    XImage* probe = XCreateImage(x_display_, a.visual, static_cast<unsigned>(a.depth), ZPixmap, 0,
                                 nullptr, 1, 1, 32, 0);
    const int bits = probe ? probe->bits_per_pixel : 0;
    if (probe) XDestroyImage(probe);
    if (bits != 8 && bits != 16 && bits != 32)
        return "no picture of " + std::to_string(bits) + "-bit pixels";
    px_bytes_ = bits / 8;
    direct_ = true;
    const Visual* v = a.visual;
    if (v->c_class == TrueColor || v->c_class == DirectColor) {
        for (int c = 0; c < plat::COLOURS; ++c) {
            const uint32_t rgb = g::PALETTE[c];
            pal_[c] = static_cast<uint32_t>(channel(rgb >> 16, v->red_mask) |
                                            channel((rgb >> 8) & 0xFF, v->green_mask) |
                                            channel(rgb & 0xFF, v->blue_mask));
        }
        x_black_ = 0;
        return "";
    }
    // A colour map: the screen's own where the window has the screen's visual, so that the
    // colours show without anyone installing a map of the window's.
    const int screen = DefaultScreen(x_display_);
    Colormap map = a.colormap;
    if (a.visual == DefaultVisual(x_display_, screen)) {
        map = DefaultColormap(x_display_, screen);
        XSetWindowColormap(x_display_, x_window_, map);
    } else if (!wm_) {
        XInstallColormap(x_display_, map);
    }
    for (int c = 0; c <= plat::COLOURS; ++c) {
        const uint32_t rgb = c < plat::COLOURS ? g::PALETTE[c] : 0;
        XColor x{};
        x.red = static_cast<unsigned short>((rgb >> 16) * 257);
        x.green = static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 257);
        x.blue = static_cast<unsigned short>((rgb & 0xFF) * 257);
        x.flags = DoRed | DoGreen | DoBlue;
        if (!XAllocColor(x_display_, map, &x)) return "no room for 16 colours in its colour map";
        if (c < plat::COLOURS) pal_[c] = static_cast<uint32_t>(x.pixel);
        else x_black_ = x.pixel;
    }
    return "";
}

// Where the picture goes: as large as the window allows with the aspect kept, centred.
void Window::fit(SDL_Surface* s) {
    surf_ = s;
    direct_ = s->format->BytesPerPixel == 4;
    px_bytes_ = 4;
    for (int c = 0; c < plat::COLOURS; ++c) {
        uint32_t rgb = g::PALETTE[c];
        pal_[c] = direct_ ? SDL_MapRGB(s->format, rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF)
                          : 0xFF000000u | rgb;
    }
    row_.resize(direct_ ? 0 : s->w);
    fit(s->w, s->h);
}

void Window::fit(int w, int h) {
    sw_ = w;
    sh_ = h;
    fit_shape(mw_, mh_, sw_, sh_, dw_, dh_);
    ox_ = (sw_ - dw_) / 2;
    oy_ = (sh_ - dh_) / 2;
    // Each window pixel shows the screen pixel under its left (top) edge: whole pixels, no blur.
    xs_.resize(mw_ + 1);
    ys_.resize(mh_ + 1);
    auto first = [](int i, int to, int from) {
        return static_cast<int>((static_cast<int64_t>(i) * to + from - 1) / from);
    };
    for (int i = 0; i <= mw_; ++i) xs_[i] = first(i, dw_, mw_);
    for (int i = 0; i <= mh_; ++i) ys_[i] = first(i, dh_, mh_);
    relayout_ = false;
    make_image();
    if (x_only_ && !x_image_) plat::fatal(1, "cannot open a window: the X server takes no picture");
}

// A failed attach of shared memory is reported as an X error, to this handler while it is tried.
bool attach_failed = false;
extern "C" int on_attach_error(Display*, XErrorEvent*) {
    attach_failed = true;
    return 0;
}

// Shared memory of the given size, attached by the server too; false where it cannot be.
bool attach_shared(Display* d, XShmSegmentInfo& shm, std::size_t size) {
    if (!XShmQueryExtension(d)) return false;
    shm.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (shm.shmid < 0) return false;
    shm.shmaddr = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    shm.readOnly = True;
    bool ok = shm.shmaddr != reinterpret_cast<char*>(-1);
    if (ok) {
        attach_failed = false;
        const auto before = XSetErrorHandler(on_attach_error);
        ok = XShmAttach(d, &shm) && XSync(d, False) && !attach_failed;
        XSetErrorHandler(before);
        if (!ok) shmdt(shm.shmaddr);
    }
    // Freed once both sides have let go, however the program ends.
    shmctl(shm.shmid, IPC_RMID, nullptr);
    return ok;
}

void Window::make_image() {
    drop_image();
    if (!x_display_ || !direct_) return;
    XWindowAttributes a;
    if (!XGetWindowAttributes(x_display_, x_window_, &a)) return;
    x_image_ = XCreateImage(x_display_, a.visual, static_cast<unsigned>(a.depth), ZPixmap, 0,
                            nullptr, 1, 1, 32, 0);
    if (!x_image_) return;
    if (x_image_->bits_per_pixel != px_bytes_ * 8) {
        drop_image();
        return;
    }
    x_image_->byte_order = SDL_BYTEORDER == SDL_BIG_ENDIAN ? MSBFirst : LSBFirst;
    x_gc_ = XCreateGC(x_display_, x_window_, 0, nullptr);
    // The largest area is the whole picture (in the segment, rounded up to a cache line).
    const std::size_t need = static_cast<std::size_t>(dw_) * dh_;
    const std::size_t size = need * static_cast<std::size_t>(px_bytes_) + 64;
    shm_on_ = attach_shared(x_display_, shm_, size);
    if (shm_on_) {
        x_image_->obdata = reinterpret_cast<char*>(&shm_);
        shm_size_ = size;
        shm_next_ = 0;
    } else if (stage_size_ < need) {
        // Left uninitialised: only the part the largest area needs is ever touched.
        stage_.reset(new uint32_t[need]);
        stage_size_ = need;
    }
}

void Window::drop_image() {
    if (x_image_) {
        // The pixels and the segment's description are not the image's to free.
        x_image_->data = nullptr;
        x_image_->obdata = nullptr;
        XDestroyImage(x_image_);
        x_image_ = nullptr;
    }
    if (x_gc_) {
        XFreeGC(x_display_, x_gc_);
        x_gc_ = nullptr;
    }
    if (shm_on_) {
        // The server keeps its own attachment until it has read what it was sent.
        XShmDetach(x_display_, &shm_);
        shmdt(shm_.shmaddr);
        shm_on_ = false;
    }
}

// Whether the changed area i lies within another one, or equals one before it. Every area is
// sent as the screen is now, so such an area needs no sending of its own: at 125 ticks per
// second a picture holds two ticks, and the first tick's new heads are redrawn in the second.
bool Window::covered(std::size_t i) const {
    const g::Rect& a = rects_[i];
    for (std::size_t j = 0; j < rects_.size(); ++j) {
        const g::Rect& b = rects_[j];
        if (j == i || a.x1 < b.x1 || a.y1 < b.y1 || a.x2 > b.x2 || a.y2 > b.y2) continue;
        const bool same = a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
        if (!same || j < i) return true;
    }
    return false;
}

// One changed area to the X server; the image takes the area's shape.
void Window::put(const g::Rect& r) {
    const int x0 = xs_[r.x1], y0 = ys_[r.y1];
    const int w = xs_[r.x2 + 1] - x0, h = ys_[r.y2 + 1] - y0;
    if (w <= 0 || h <= 0) return;
    x_image_->width = w;
    x_image_->height = h;
    x_image_->bytes_per_line = w * px_bytes_;
    if (!shm_on_) {
        x_image_->data = reinterpret_cast<char*>(stage_.get());
        convert(r, reinterpret_cast<uint8_t*>(x_image_->data), w * px_bytes_);
        XPutImage(x_display_, x_window_, x_gc_, x_image_, 0, 0, ox_ + x0, oy_ + y0,
                  static_cast<unsigned>(w), static_cast<unsigned>(h));
        return;
    }
    // Whole cache lines, so that two areas never share one.
    const std::size_t bytes = (static_cast<std::size_t>(w) * h * px_bytes_ + 63) & ~std::size_t{63};
    if (shm_next_ + bytes > shm_size_) {
        XSync(x_display_, False);
        sent_since_drain_ = true;
        shm_next_ = 0;
    }
    x_image_->data = shm_.shmaddr + shm_next_;
    shm_next_ += bytes;
    convert(r, reinterpret_cast<uint8_t*>(x_image_->data), w * px_bytes_);
    XShmPutImage(x_display_, x_window_, x_gc_, x_image_, 0, 0, ox_ + x0, oy_ + y0,
                 static_cast<unsigned>(w), static_cast<unsigned>(h), False);
}

// The screen area r as window pixels, from dst on (its top left corner), pitch bytes from one
// row to the next.
void Window::convert(const g::Rect& r, uint8_t* dst, int pitch) {
    if (direct_ && px_bytes_ == 1) convert_as<uint8_t>(r, dst, pitch);
    else if (direct_ && px_bytes_ == 2) convert_as<uint16_t>(r, dst, pitch);
    else convert_as<uint32_t>(r, dst, pitch);
}

// Pixels of type P written in place, or (not direct_, P 32 bits) converted by SDL row by row.
template <class P>
void Window::convert_as(const g::Rect& r, uint8_t* dst, int pitch) {
    const uint8_t* src = g::pixels().data();
    const int x0 = xs_[r.x1], x1 = xs_[r.x2 + 1], top = ys_[r.y1];
    if (x0 == x1) return;
    const std::size_t span = static_cast<std::size_t>(x1 - x0) * sizeof(P);
    for (int y = r.y1; y <= r.y2; ++y) {
        const int y0 = ys_[y], yend = ys_[y + 1];
        if (y0 == yend) continue;
        const uint8_t* line = src + static_cast<std::size_t>(y) * mw_;
        uint8_t* row = dst + static_cast<std::ptrdiff_t>(y0 - top) * pitch;
        P* out = direct_ ? reinterpret_cast<P*>(row) : reinterpret_cast<P*>(row_.data());
        if (dw_ == mw_) {
            for (int x = r.x1; x <= r.x2; ++x) out[x - r.x1] = static_cast<P>(pal_[line[x]]);
        } else {
            for (int x = r.x1; x <= r.x2; ++x) {
                const P c = static_cast<P>(pal_[line[x]]);
                for (int d = xs_[x] - x0, e = xs_[x + 1] - x0; d < e; ++d) out[d] = c;
            }
        }
        if (direct_) {
            for (int yy = y0 + 1; yy < yend; ++yy)
                std::memcpy(row + static_cast<std::ptrdiff_t>(yy - y0) * pitch, out, span);
        } else {
            for (int yy = y0; yy < yend; ++yy)
                SDL_ConvertPixels(x1 - x0, 1, SDL_PIXELFORMAT_ARGB8888, row_.data(),
                                  static_cast<int>(span), surf_->format->format,
                                  row + static_cast<std::ptrdiff_t>(yy - y0) * pitch, pitch);
        }
    }
}

void Window::present() {
    if (!win_) return;
    SDL_Surface* s = nullptr;
    if (x_only_) {
        int w = 0, h = 0;
        SDL_GetWindowSize(win_, &w, &h);
        if (relayout_ || w != sw_ || h != sh_) {
            fit(w, h);
            g::mark_all_dirty();
        }
    } else {
        s = SDL_GetWindowSurface(win_);
        if (!s) return;
        if (relayout_ || s != surf_ || s->w != sw_ || s->h != sh_) {
            fit(s);
            g::mark_all_dirty();
        }
    }
    bool all = false;
    g::take_dirty(rects_, all);
    if (!all && rects_.empty()) return;
    if (x_image_ && (!all || x_only_)) {
        if (all) {
            XSetForeground(x_display_, x_gc_, x_black_);
            XFillRectangle(x_display_, x_window_, x_gc_, 0, 0, static_cast<unsigned>(sw_),
                           static_cast<unsigned>(sh_));
            rects_.assign(1, g::Rect{0, 0, mw_ - 1, mh_ - 1});
        }
        for (std::size_t i = 0; i < rects_.size(); ++i)
            if (!covered(i)) put(rects_[i]);
        XFlush(x_display_);
        // The flush also reads what the server has sent into the X library's queue, where the
        // wait on the connection does not see it.
        if (XEventsQueued(x_display_, QueuedAlready) > 0) sent_since_drain_ = true;
    } else if (s) {
        if (all) {
            SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
            rects_.assign(1, g::Rect{0, 0, mw_ - 1, mh_ - 1});
        }
        if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
        sent_.clear();
        auto* base = static_cast<uint8_t*>(s->pixels);
        const int bpp = s->format->BytesPerPixel;
        for (const g::Rect& r : rects_) {
            SDL_Rect out{ox_ + xs_[r.x1], oy_ + ys_[r.y1], xs_[r.x2 + 1] - xs_[r.x1],
                         ys_[r.y2 + 1] - ys_[r.y1]};
            convert(r, base + static_cast<std::ptrdiff_t>(out.y) * s->pitch + out.x * bpp,
                    s->pitch);
            if (out.w > 0 && out.h > 0) sent_.push_back(out);
        }
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        if (all) SDL_UpdateWindowSurface(win_);
        else if (!sent_.empty())
            SDL_UpdateWindowSurfaceRects(win_, sent_.data(), static_cast<int>(sent_.size()));
        sent_since_drain_ = true;
    }
    // A repaint of a window that lost its picture does not hold back the next one: the window's
    // first picture, black, is such a repaint, and the menu drawn right after it goes at once.
    if (!damaged_) last_present_ = deadline_clock::now();
    damaged_ = false;
}

void shutdown() { the_window.close(); }

}  // namespace

void install() {
    catch_signals();
    set_backend(&the_window);
    set_shutdown_hook(shutdown);
}

void present() { the_window.present(); }
Layout layout() { return the_window.layout(); }

}  // namespace plat::sdl
