/*
 * Draws pixels, bars, lines and text as colour indices into one array in memory, and notes which
 * areas changed so that a back end can copy just those. All functions share the single state st:
 * the setters choose colour and line style, the drawing calls clip against its size, and each then
 * reports its area to add_dirty. take_dirty hands that record over and starts a new one. Drawing
 * before open or after close does nothing, because a 0 x 0 screen clips everything away.
 */
#include "platform/graph.h"

#include <algorithm>
#include <cstdlib>

namespace plat::gfx {

namespace {

const uint8_t FONT[2048] = {
#include "font8x8.inc"
};

// The screen in memory; every member has its program-start value.
struct GraphState {
    int w = 0, h = 0;               // size in pixels, 0 x 0 while closed
    bool opened = false;            // a mode is open
    std::vector<uint8_t> fb;        // the pixels, row after row, colours 0..15
    uint8_t color = 15;             // colour of lines and text
    uint8_t fill = 0;               // colour of bar
    bool dash = false;              // lines are dashed
    std::vector<Rect> dirty_rects;  // areas changed since the back end last took them
    bool dirty_all = false;         // the whole screen changed
};
GraphState st;

void add_dirty(int x1, int y1, int x2, int y2) {
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, st.w - 1);
    y2 = std::min(y2, st.h - 1);
    if (x1 > x2 || y1 > y2 || st.dirty_all) return;
    // The flag replaces the list: while it is set no areas are recorded, so take_dirty never
    // returns both.
    if (x1 == 0 && y1 == 0 && x2 == st.w - 1 && y2 == st.h - 1) {
        st.dirty_all = true;
        st.dirty_rects.clear();
        return;
    }
    Rect r{x1, y1, x2, y2};
    if (!st.dirty_rects.empty()) {
        // An outlined cell is a bar and four lines on it: one area, not five.
        Rect& last = st.dirty_rects.back();
        // Only the newest area is compared, so older entries may overlap.
        if (r.x1 >= last.x1 && r.y1 >= last.y1 && r.x2 <= last.x2 && r.y2 <= last.y2) return;
        if (last.x1 >= r.x1 && last.y1 >= r.y1 && last.x2 <= r.x2 && last.y2 <= r.y2) {
            last = r;
            return;
        }
    }
    // A full list collapses into one box that also covers the new area: the 65th entry leaves a
    // list of one. The list thus never outgrows its reserved storage.
    if (st.dirty_rects.size() == MAX_DIRTY) {
        for (const Rect& d : st.dirty_rects) {
            r.x1 = std::min(r.x1, d.x1);
            r.y1 = std::min(r.y1, d.y1);
            r.x2 = std::max(r.x2, d.x2);
            r.y2 = std::max(r.y2, d.y2);
        }
        st.dirty_rects.clear();
    }
    st.dirty_rects.push_back(r);
}

inline void plot(int x, int y, uint8_t c) {
    if (x >= 0 && y >= 0 && x < st.w && y < st.h) st.fb[static_cast<std::size_t>(y) * st.w + x] = c;
}

}  // namespace

const uint32_t PALETTE[COLOURS] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

void open(int width, int height) {
    st.w = width;
    st.h = height;
    st.fb.assign(static_cast<std::size_t>(st.w) * st.h, 0);
    st.opened = true;
    st.color = 15;
    st.fill = 0;
    st.dash = false;
    st.dirty_rects.clear();
    st.dirty_rects.reserve(MAX_DIRTY);
    st.dirty_all = true;
}

// Colours and line style stay as they were until open resets them.
void close() {
    st.opened = false;
    st.w = st.h = 0;
    st.fb.clear();
    st.dirty_rects.clear();
    st.dirty_all = false;
}

bool is_open() { return st.opened; }
int width() { return st.w; }
int height() { return st.h; }
int maxx() { return st.w - 1; }
int maxy() { return st.h - 1; }

// The mask equals a modulo because COLOURS is a power of two: 17 gives 1, and -1 gives 15.
void setcolor(int c) { st.color = static_cast<uint8_t>(c & (COLOURS - 1)); }
int getcolor() { return st.color; }
void setfillcolor(int c) { st.fill = static_cast<uint8_t>(c & (COLOURS - 1)); }
int getfillcolor() { return st.fill; }
void setdashed(bool on) { st.dash = on; }
bool dashed() { return st.dash; }

uint8_t getpixel(int x, int y) {
    if (x < 0 || y < 0 || x >= st.w || y >= st.h) return 0;
    return st.fb[static_cast<std::size_t>(y) * st.w + x];
}

void putpixel(int x, int y, int c) {
    plot(x, y, static_cast<uint8_t>(c & (COLOURS - 1)));
    add_dirty(x, y, x, y);
}

void bar(int x1, int y1, int x2, int y2) {
    if (x1 > x2 || y1 > y2) return;
    int cx1 = std::max(x1, 0), cy1 = std::max(y1, 0);
    int cx2 = std::min(x2, st.w - 1), cy2 = std::min(y2, st.h - 1);
    if (cx1 > cx2 || cy1 > cy2) return;
    for (int y = cy1; y <= cy2; ++y) {
        uint8_t* row = st.fb.data() + static_cast<std::size_t>(y) * st.w;
        std::fill(row + cx1, row + cx2 + 1, st.fill);
    }
    add_dirty(cx1, cy1, cx2, cy2);
}

void line(int x1, int y1, int x2, int y2) {
    // Bresenham from the first end, so that the dash pattern starts there.
    int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    // dy is kept negative, so err balances both directions. From (0,0) to (4,2) err starts at 4 -
    // 2 = 2 and the pixels are (0,0), (1,1), (2,1), (3,2), (4,2).
    int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    int x = x1, y = y1;
    for (unsigned k = 0;; ++k) {
        // k also counts pixels off the screen, so clipping does not shift the dashes.
        if (!st.dash || (DASH_PATTERN >> (15 - k % 16)) & 1) plot(x, y, st.color);
        // Tested after plotting, so a line whose ends coincide still sets one pixel.
        if (x == x2 && y == y2) break;
        // Both tests need the error from before either step.
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    // The ends may come in either order, but add_dirty drops reversed corners.
    add_dirty(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
}

void rectangle(int x1, int y1, int x2, int y2) {
    // Each side restarts the dash pattern, whose first pixel is set, so corners are always drawn.
    line(x1, y1, x2, y1);
    line(x2, y1, x2, y2);
    line(x2, y2, x1, y2);
    line(x1, y2, x1, y1);
}

void outtextxy(int x, int y, const std::string& s) {
    if (s.empty() || y >= st.h || y + 8 <= 0) return;
    int n = static_cast<int>(s.size());
    for (int i = 0; i < n; ++i) {
        int gx = x + 8 * i;
        // Later characters lie further right, so the loop can stop here; one off the left edge is
        // only skipped.
        if (gx >= st.w) break;
        if (gx + 8 <= 0) continue;
        const uint8_t* g = glyph(static_cast<uint8_t>(s[i]));
        for (int r = 0; r < 8; ++r)
            for (int b = 0; b < 8; ++b)
                if ((g[r] >> (7 - b)) & 1) plot(gx + b, y + r, st.color);
    }
    // Covers whole character cells: two characters at (10,20) mark 10..25 by 20..27.
    add_dirty(x, y, x + 8 * n - 1, y + 7);
}

const uint8_t* glyph(uint8_t c) { return FONT + 8 * c; }

const std::vector<uint8_t>& pixels() { return st.fb; }
bool any_dirty() { return st.dirty_all || !st.dirty_rects.empty(); }

void take_dirty(std::vector<Rect>& rects, bool& all) {
    all = st.dirty_all;
    // The caller's old storage becomes the next list, so repeated calls with the same vector need
    // no new memory.
    rects.swap(st.dirty_rects);
    st.dirty_rects.clear();
    st.dirty_rects.reserve(MAX_DIRTY);
    st.dirty_all = false;
}

void mark_all_dirty() {
    // Without this, any_dirty would report a change on a closed screen.
    if (!st.opened) return;
    st.dirty_all = true;
    st.dirty_rects.clear();
}

}  // namespace plat::gfx
