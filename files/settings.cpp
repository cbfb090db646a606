#include "files/settings.h"

#include <algorithm>
#include <cmath>

#include "arena/arena.h"
#include "files/strings.h"
#include "platform/dosfile.h"

uint16_t NCYCLES;
int32_t FDEL;
int16_t NUMP;
int16_t NOFBTS;
int16_t FLP_I;
int16_t ES;
std::string KE[5];
bool HL;
bool HS;
bool RP;
int16_t TNP;
int16_t IMP;
int16_t IMMC;
bool TWALLS;
int16_t RESCODE;
bool KBUF;
bool KMODE;
int16_t DHHC;
int16_t DHP;
bool RC;

namespace {

// Reference width of the cell-size bounds for a resolution code.
int ref_width(int16_t code) {
    switch (code) {
    case 2: return 800;
    case 3: return 1024;
    case 4: return 1280;
    default: return 640;
    }
}

int16_t num16(plat::TextIn& f) {
    int32_t v = f.read_int();
    f.skip_line();
    return static_cast<int16_t>(static_cast<uint16_t>(v));
}

bool flag(plat::TextIn& f) { return num16(f) == 1; }

std::string text(plat::TextIn& f) { return f.readln(); }

}  // namespace

void INIT() {
    LMIN = 0;
    plat::TextIn f;
    f.open(STR_A[1]);
    NCYCLES = static_cast<uint16_t>(num16(f));
    FDEL = f.read_int();
    f.skip_line();
    // More than four players would index past the per-player arrays.
    NUMP = std::min<int16_t>(num16(f), 4);
    NOFBTS = std::min<int16_t>(num16(f), 4);
    FLP_I = num16(f);
    ES = num16(f);
    for (int p = 1; p <= 4; ++p) KE[p] = text(f);
    HL = flag(f);
    HS = flag(f);
    RP = flag(f);
    TNP = num16(f);
    IMP = num16(f);
    IMMC = num16(f);
    TWALLS = flag(f);
    RESCODE = num16(f);
    // A resolution the menus cannot produce is taken as the first one, so that the cell size
    // always has bounds to be checked against.
    if (RESCODE < 1 || RESCODE > 4) RESCODE = 1;
    const double w = ref_width(RESCODE);
    if (ES < w / 80 || ES > w / 10) ES = static_cast<int16_t>(std::lround(w / 40) + 3);
    KBUF = flag(f);
    KMODE = flag(f);
    DHHC = num16(f);
    DHP = num16(f);
    RC = flag(f);
    f.close();
}

void SCH() {
    plat::TextOut f;
    f.create(STR_A[1]);
    auto num = [&f](long v) { f.writeln(std::to_string(v)); };
    auto sw = [&f](bool b) { f.writeln(b ? "1" : "0"); };
    num(NCYCLES);
    num(FDEL);
    num(NUMP);
    num(NOFBTS);
    num(FLP_I);
    num(ES);
    for (int p = 1; p <= 4; ++p) f.writeln(KE[p]);
    sw(HL);
    sw(HS);
    sw(RP);
    num(TNP);
    num(IMP);
    num(IMMC);
    sw(TWALLS);
    num(RESCODE);
    sw(KBUF);
    sw(KMODE);
    num(DHHC);
    num(DHP);
    sw(RC);
    f.close();
}

void reset_settings() {
    NCYCLES = 0;
    FDEL = 0;
    NUMP = NOFBTS = FLP_I = ES = 0;
    for (auto& k : KE) k.clear();
    HL = HS = RP = TWALLS = KBUF = KMODE = RC = false;
    TNP = IMP = IMMC = RESCODE = DHHC = DHP = 0;
}
