#include "game/loop.h"

#include <algorithm>
#include <cmath>

#include "arena/arena.h"
#include "bots/bots.h"
#include "controls/controls.h"
#include "draw/draw.h"
#include "files/messages.h"
#include "files/settings.h"
#include "files/strings.h"
#include "game/hooks.h"
#include "game/input.h"
#include "game/record.h"
#include "game/state.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/pads.h"

void arena_size() {
    if (text_build) {
        arena.HM = 80;
        arena.VM = 49;
    } else {
        arena.HM = static_cast<int16_t>((max_x() + 1) / cfg.ES);
        arena.VM = static_cast<int16_t>((max_y() - 10) / cfg.ES);
        // Large cells at 1280 x 1024 would give more rows than the grid holds, and the small
        // cells of 640 x 480, kept when that resolution waits for the next start, more columns.
        if (arena.VM > MAPH_GFX) arena.VM = MAPH_GFX;
        if (arena.HM > MAPW_GFX) arena.HM = MAPW_GFX;
    }
}

int32_t round_delay(double d) {
    // nearbyint rounds halves to even in the default rounding mode.
    const double r = std::nearbyint(d);
    return static_cast<int32_t>(std::clamp(r, double{INT32_MIN}, double{INT32_MAX}));
}

void game_setup() {
    CLR(0);
    for (int i = 1; i <= 4; ++i) arena.FRAGI[i] = arena.DEATHI[i] = 0;
    // A replay writes nothing and takes its settings from the recording; settings held in
    // memory stay there.
    if (rec::writes_settings()) SCH();
    for (int i = 1; i <= 4; ++i) arena.HCI[i] = static_cast<int16_t>(cfg.HL ? CI[i] + 8 : CI[i]);
    arena.EXT = false;
    game.BBLL = false;
    for (int i = 1; i <= 4; ++i) arena.IMI[i] = false;
    game.PAUSE = true;
    // The settings are read again here (a replay takes them from its recording). Reading them
    // corrects the cell size against a resolution chosen on the menu, which the screen gets only
    // at the next start: the arena is sized again for the screen that is open, and the grid is
    // cleared as far as either size reaches.
    const int16_t hm = arena.HM, vm = arena.VM;
    rec::settings();
    if (!rec::replaying()) arena_size();
    for (int x = 0; x < std::max(hm, arena.HM); ++x)
        for (int y = 0; y < std::max(vm, arena.VM); ++y) arena.MAP[x][y] = 0;
    rec::seed_random();
    rec::lay_walls();
    if (!text_build) {
        if (cfg.TWALLS) {
            FRAME(0, 0, static_cast<int16_t>(arena.HM - 1), static_cast<int16_t>(arena.VM - 1));
        } else {
            WALL(0, 0, arena.HM - 1, 0);
            WALL(0, 0, 0, arena.VM - 1);
            WALL(arena.HM - 1, arena.VM - 1, arena.HM - 1, 0);
            WALL(arena.HM - 1, arena.VM - 1, 0, arena.HM - 1);
        }
    }
    disp.III = false;
    for (int i = 1; i <= 4; ++i) {
        arena.NV[i] = 3;
        arena.DI[i] = DIR_RIGHT;
        arena.NI[i] = 1;
    }
    GENERATE_MAP();
    BOT_PRECALC();
    arena.TD = false;
    for (int16_t i = 1; i <= cfg.NUMP; ++i) PLACESNK(i);
    for (int i = 1; i <= 4; ++i) arena.LI[i] = i <= cfg.NUMP;
    for (int i = 1; i <= 4; ++i) food.WX[i] = -1;
    PRISE();
    PDATA();
    plat::gettime(game.TH, game.TM, game.TS, game.TS100);
    game.TSO = game.TS;
    game.DFLAG = true;
    if (text_build) FRAME(1, 1, arena.HM, arena.VM);
    // The queues never grow past 255 keys, so a game appends to them without allocating.
    game.DDD.clear();
    game.DDD.reserve(256);
    game.QQQ.clear();
    game.QQQ.reserve(256);
    rec::begin();
}

void CORRECT_DELAY() {
    ++game.CNT01;
    plat::gettime(game.TH, game.TM, game.TS, game.TS100);
    if (game.TS != game.TSO) {
        game.TSO = game.TS;
        // A speed of 0 ticks a second (read from a short settings file) has no delay to aim at.
        if (game.FIRSTRUN && cfg.NCYCLES > 0)
            cfg.FDEL =
                std::clamp(round_delay(static_cast<double>(cfg.FDEL) * game.CNT01 / cfg.NCYCLES), 1,
                           plat::MAX_DELAY);
        game.CNT01 = 0;
        game.DFLAG = false;
    } else if (game.DFLAG) {
        game.CNT01 = cfg.NCYCLES - 1;
    }
}

void tick() {
    CORRECT_DELAY();
    for (int16_t i = 1; i <= cfg.NOFBTS; ++i) {
        if (!arena.LI[i] && i <= cfg.NUMP) {
            PLACESNK(i);
            arena.LI[i] = true;
            arena.NI[i] = 3;
        }
    }
    for (int i = 1; i <= cfg.NUMP; ++i) {
        if (arena.COUNTER[i] > 0) --arena.COUNTER[i];
        if (arena.IMC[i] > 0 && --arena.IMC[i] == 0) arena.IMI[i] = false;
        if (arena.DHC[i] > 0 && --arena.DHC[i] == 0) arena.DHEAD[i] = false;
    }
    for (int i = 1; i <= 4; ++i) {
        arena.MOVED[i] = false;
        game.ORDER[i] = 0;
    }
    for (std::size_t k = 1; k <= game.QQQ.size(); ++k)
        game.ORDER[k] = static_cast<uint8_t>(WHKEY(game.QQQ[k - 1]));
    for (int h = 1; h <= cfg.NUMP; ++h) {
        int16_t p = game.ORDER[h];
        if (p < 1 || p > 4) continue;
        if (arena.LI[p]) {
            MOV(p);
        } else if (p <= cfg.NUMP && arena.COUNTER[p] == 0) {
            PLACESNK(p);
            arena.LI[p] = true;
        }
    }
    for (int16_t i = 1; i <= 4; ++i)
        if (arena.LI[i] && !arena.MOVED[i]) MOV(i);
    for (int i = 1; i <= 4; ++i) {
        if (arena.LI[i] && arena.PIX[i][1] == food.XPI[1] && arena.PIY[i][1] == food.YPI[1]) {
            PRISE();
            arena.PRII[i] = true;
        }
    }
    PRISE1();
    // A hand-edited delay beyond what a delay can take waits the longest one.
    if (net_hooks.skip_delay && net_hooks.skip_delay()) return;
    rec::delay(static_cast<uint16_t>(std::clamp<int32_t>(cfg.FDEL, 0, plat::MAX_DELAY)));
}

void end_screen() {
    game.FIRSTRUN = false;
    draw_color(15);
    CLR(1);
    if (!arena.TD) {
        for (int16_t i = 1; i <= cfg.NUMP; ++i) {
            WRTINT(i);
            WRT(strs.STR_A[MSG_DEATHS]);
            WRTINT(arena.DEATHI[i]);
            WRT(strs.STR_A[MSG_FRAGS]);
            WRTINT(arena.FRAGI[i]);
            WRTLN(strs.STR_A[MSG_RESULT_END]);
        }
    } else {
        WRTLN(strs.STR_A[MSG_NO_ROOM_1]);
        WRTLN(strs.STR_A[MSG_NO_ROOM_2]);
    }
    if (net_hooks.end_note) {
        const std::string note = net_hooks.end_note();
        if (!note.empty()) WRTLN(note);
    }
    // Enter after a replay ends the program, not the way back to the main menu.
    if (rec::replaying()) {
        if (rec::left_early()) WRTLN(rec::LEFT_EARLY_LINE);
        WRTLN(rec::REPLAY_END_LINE);
    } else {
        const std::string last = net_hooks.end_last ? net_hooks.end_last() : "";
        WRTLN(last.empty() ? strs.STR_A[MSG_END_LAST] : last);
    }
    uint8_t c;
    do {
        c = plat::readkey();
        if (c == 0) c = plat::readkey();
    } while (c != plat::CH_ENTER);
}

void play() {
    game_setup();
    if (net_hooks.game_start) net_hooks.game_start();
    plat::set_pad_in_game(true);
    do {
        if (!game.PAUSE) tick();
        input_stage();
    } while (!arena.EXT);
    plat::set_pad_in_game(false);
    if (net_hooks.game_end) net_hooks.game_end();
}

void run_game() {
    play();
    rec::save();
    end_screen();
}
