/*
 * Loads the settings file into cfg and writes cfg back, one value per line. The lines carry no
 * labels, so INIT and SCH must go through the fields in the same order. Both take the file name
 * from strs, which has to be filled first.
 */
#include "files/settings.h"

#include <algorithm>
#include <cmath>

#include "files/messages.h"
#include "files/strings.h"
#include "platform/dosfile.h"

Config cfg;

namespace {

// Keeps the low 16 bits, so 65535 becomes -1 here and 65535 again in the unsigned NCYCLES.
int16_t num16(plat::TextIn& f) {
    int32_t v = f.read_int();
    f.skip_line();
    return static_cast<int16_t>(static_cast<uint16_t>(v));
}

// Any number but 1 counts as off.
bool flag(plat::TextIn& f) { return num16(f) == 1; }

std::string text(plat::TextIn& f) { return f.readln(); }

}  // namespace

void INIT() {
    cfg.LMIN = 0;
    plat::TextIn f;
    f.open(strs.STR_A[MSG_SETTINGS_FILE]);
    cfg.NCYCLES = static_cast<uint16_t>(num16(f));
    // Read without num16, which would cut a delay above 32767.
    cfg.FDEL = f.read_int();
    f.skip_line();
    // More than four players would index past the per-player arrays.
    cfg.NUMP = std::min<int16_t>(num16(f), 4);
    cfg.NOFBTS = std::min<int16_t>(num16(f), 4);
    cfg.FLP_I = num16(f);
    cfg.ES = num16(f);
    for (int p = 1; p <= 4; ++p) cfg.KE[p] = text(f);
    cfg.HL = flag(f);
    cfg.HS = flag(f);
    cfg.RP = flag(f);
    cfg.TNP = num16(f);
    cfg.IMP = num16(f);
    cfg.IMMC = num16(f);
    cfg.TWALLS = flag(f);
    cfg.RESCODE = num16(f);
    // A resolution the menus cannot produce is taken as the first one, so that the cell size
    // always has bounds to be checked against.
    if (cfg.RESCODE < 1 || cfg.RESCODE > 4) cfg.RESCODE = 1;
    const double w = screen_size(cfg.RESCODE).w;
    // Has to wait for RESCODE, which comes after ES in the file. At width 640, sizes 8 to 64 stand
    // and others become 640 / 40 + 3 = 19.
    if (cfg.ES < w / 80 || cfg.ES > w / 10) cfg.ES = static_cast<int16_t>(std::lround(w / 40) + 3);
    cfg.KBUF = flag(f);
    cfg.KMODE = flag(f);
    cfg.DHHC = num16(f);
    cfg.DHP = num16(f);
    cfg.RC = flag(f);
    f.close();
}

void SCH() {
    plat::TextOut f;
    f.create(strs.STR_A[MSG_SETTINGS_FILE]);
    auto num = [&f](long v) { f.writeln(std::to_string(v)); };
    auto sw = [&f](bool b) { f.writeln(b ? "1" : "0"); };
    num(cfg.NCYCLES);
    num(cfg.FDEL);
    num(cfg.NUMP);
    num(cfg.NOFBTS);
    num(cfg.FLP_I);
    num(cfg.ES);
    // Each key string takes a whole line, even when empty, so later values keep their places.
    for (int p = 1; p <= 4; ++p) f.writeln(cfg.KE[p]);
    sw(cfg.HL);
    sw(cfg.HS);
    sw(cfg.RP);
    num(cfg.TNP);
    num(cfg.IMP);
    num(cfg.IMMC);
    sw(cfg.TWALLS);
    num(cfg.RESCODE);
    sw(cfg.KBUF);
    sw(cfg.KMODE);
    num(cfg.DHHC);
    num(cfg.DHP);
    sw(cfg.RC);
    f.close();
}

void reset_settings() { cfg = Config{}; }
