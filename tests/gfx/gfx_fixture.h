#pragma once
// The graphics screen of RESCODE 1 (640 x 480) on the fake back end, with helpers that read the
// screen back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "draw/draw.h"
#include "files/settings.h"
#include "game/state.h"
#include "platform/fake/fake.h"
#include "platform/graph.h"

class GfxTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_all();
        plat::fake::install();
        ::cfg.RESCODE = 1;
        GRAPH_INIT();
    }
    void TearDown() override {
        graph_done();
        plat::fake::uninstall();
    }

    // Smallest rectangle holding every pixel of colour c; x1 > x2 when there is none.
    static plat::gfx::Rect bounds(int c) {
        plat::gfx::Rect r{plat::gfx::width(), plat::gfx::height(), -1, -1};
        for (int y = 0; y < plat::gfx::height(); ++y)
            for (int x = 0; x < plat::gfx::width(); ++x)
                if (plat::gfx::getpixel(x, y) == c) {
                    r.x1 = std::min(r.x1, x);
                    r.y1 = std::min(r.y1, y);
                    r.x2 = std::max(r.x2, x);
                    r.y2 = std::max(r.y2, y);
                }
        return r;
    }
    static int count(int c) {
        int n = 0;
        for (uint8_t p : plat::gfx::pixels()) n += p == c;
        return n;
    }
    // The screen as it is now, and the screen that plain text on black gives (drawn over it).
    static std::vector<uint8_t> screen() { return plat::gfx::pixels(); }
    struct Text {
        int x, y, color;
        std::string s;
    };
    static std::vector<uint8_t> drawn(const std::vector<Text>& texts) {
        plat::gfx::setfillcolor(0);
        plat::gfx::bar(0, 0, plat::gfx::maxx(), plat::gfx::maxy());
        for (const Text& t : texts) {
            plat::gfx::setcolor(t.color);
            plat::gfx::outtextxy(t.x, t.y, t.s);
        }
        return plat::gfx::pixels();
    }
};
