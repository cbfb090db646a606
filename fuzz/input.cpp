// The game's input stage fed with key bytes, on a game set up by the headless entry from settings
// the menus can produce, or a hand-edited settings file. The input is a header of settings followed
// by the passes of the game loop:
//   byte 0   screen resolution (bits 0-1), resolution saved in the settings (bits 2-3),
//            number of snakes (bits 4-7)
//   byte 1   computer players (bits 0-6), hand-edited settings (bit 7)
//   byte 2   cell size, among those the arena page offers on that screen
//   byte 3   switches: relative control, key queue, open border, kill mode, bright heads,
//            food follows the snakes, delay calibration, own key strings
//   byte 4   wall density (mod 251)
//   bytes 5-7 chances of the reversal, immunity and double-head food
//   byte 8   ticks of immunity (low half, 25 each) and of double head (high half, 25 each)
//   byte 9   ticks per second
//   byte 10  delay after each tick in milliseconds (when hand-edited, 4 bytes, lowest first)
//   byte 11  (14 when hand-edited) milliseconds on the clock at the start, which seeds the
//            game's chance
//   then the own key strings, if that switch is set: four keys each as the key-entry dialogue
//   takes them, or when hand-edited, each a length 0..7 and that many bytes
// The menus' ranges apply unless the settings are hand-edited: then there may be no snake or
// no computer player (-1 or 0), 0..255 ticks per second, any delay, and chances and durations
// that are negative or beyond the menus' bounds, as INIT takes them from the file.
// Each pass of the loop then takes one byte n and the next n mod 8 keys as those pressed during
// it (a key is one byte, or 0 and the code of an extended key). The arena is checked after
// every tick and every input stage.
#include <cstddef>
#include <cstdint>
#include <string>

#include "arena/arena.h"
#include "draw/draw.h"
#include "files/messages.h"
#include "files/settings.h"
#include "files/strings.h"
#include "fuzz/support.h"
#include "game/headless.h"
#include "game/state.h"
#include "tests/support/invariants.h"

namespace {

constexpr std::size_t HEADER = 12;
// Passes after the keys have run out, for the computer players and the moving snakes.
constexpr int IDLE_PASSES = 200;
constexpr int MAX_PASSES = 3000;

std::string shipped_keys[5];

void load_shipped() {
    fuzz::enter_scratch();
    fuzz::ship("coilstrs.txt");
    ::strs.SPATH = "coilstrs.txt";
    READ_STRINGS();
    for (const auto& name : {::strs.STR_A[MSG_SETTINGS_FILE], ::strs.STR_A[MSG_WALLS_FILE]})
        fuzz::ship(name);
    const Config shipped = headless::settings_of(".");
    for (int p = 1; p <= 4; ++p) shipped_keys[p] = shipped.KE[p];
}

// A byte as the key-entry dialogue would take it: a code of 49 or more, or the apostrophe.
char entered_key(uint8_t b) { return static_cast<char>(b >= 49 || b == 39 ? b : b + 49); }

class Input {
public:
    Input(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }
    bool done() const { return pos_ >= size_; }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// A byte of a hand-edited key string: anything but a line end or Ctrl-Z.
char written_key(uint8_t b) { return static_cast<char>(b == 10 || b == 13 || b == 26 ? b + 1 : b); }

// The game of the header: settings, the screen, the clock and whether it calibrates its delay.
headless::Setup choose_settings(Input& in, bool& calibrate) {
    headless::Setup s;
#ifdef COIL_TEXT_BUILD
    s.text = true;
#endif
    s.paused = true;
    // The settings go through the settings file, as from the menu: a resolution chosen on the
    // menu is saved and corrects the cell size at the next INIT, which the game start runs,
    // while the screen stays the one the program started with.
    s.settings_file = true;
    Config& c = s.settings;
    const uint8_t b0 = in.next(), b1 = in.next();
    const bool hand = b1 & 128;
    // A chance in tenths: 0..10 on the menus, anything a byte holds when hand-edited.
    auto chance = [hand](uint8_t b) {
        return static_cast<int16_t>(hand ? static_cast<int8_t>(b) : b % 11);
    };
    const int16_t screen = static_cast<int16_t>(1 + b0 % 4);
    s.screen = screen;
    c.NUMP = static_cast<int16_t>(hand ? (b0 >> 4) % 6 - 1 : 1 + (b0 >> 4) % 4);
    c.NOFBTS = static_cast<int16_t>(hand ? (b1 & 127) % 6 - 1 : (b1 & 127) % 5);
    const int lo = (screen_size(screen).w + 79) / 80, hi = screen_size(screen).h / 10;
    c.ES = static_cast<int16_t>(lo + in.next() % (hi - lo + 1));
    const uint8_t sw = in.next();
    c.RC = sw & 1;
    c.KBUF = sw & 2;
    c.TWALLS = sw & 4;
    c.KMODE = sw & 8;
    c.HL = sw & 16;
    c.RP = sw & 32;
    calibrate = sw & 64;
    c.FLP_I = static_cast<int16_t>(in.next() % 251);
    c.TNP = chance(in.next());
    c.IMP = chance(in.next());
    c.DHP = chance(in.next());
    const uint8_t ticks = in.next();
    c.IMMC = static_cast<int16_t>((hand ? static_cast<int8_t>(ticks << 4) / 16 : ticks & 15) * 25);
    c.DHHC = static_cast<int16_t>((hand ? static_cast<int8_t>(ticks) / 16 : ticks >> 4) * 25);
    c.NCYCLES = static_cast<uint16_t>(hand ? in.next() : 1 + in.next() % 128);
    uint32_t delay = in.next();
    if (hand)
        for (int i = 8; i < 32; i += 8) delay |= uint32_t{in.next()} << i;
    c.FDEL = static_cast<int32_t>(delay);
    s.seed = in.next();
    for (int p = 1; p <= 4; ++p) {
        c.KE[p] = shipped_keys[p];
        if (!(sw & 128)) continue;
        c.KE[p].clear();
        for (int i = 0, n = hand ? in.next() % 8 : 4; i < n; ++i)
            c.KE[p] += hand ? written_key(in.next()) : entered_key(in.next());
    }
    c.RESCODE = static_cast<int16_t>(1 + (b0 >> 2) % 4);
    return s;
}

void check(const char* when, int pass) {
    const std::string fault = arena_faults();
    if (!fault.empty()) fuzz::fault(fault + " " + when + " of pass " + std::to_string(pass));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static bool ready = (load_shipped(), true);
    (void)ready;
    if (size < HEADER) return 0;
    Input in(data, size);
    bool calibrate = false;
    headless::start(choose_settings(in, calibrate));
    ::game.FIRSTRUN = calibrate;
    if (!::arena.TD) check("after the set-up", 0);
    int idle = 0;
    for (int pass = 1; pass <= MAX_PASSES && !headless::ended() && idle < IDLE_PASSES; ++pass) {
        if (headless::tick_part() && !::arena.TD) check("after the tick", pass);
        std::string keys;
        if (in.done()) {
            ++idle;
        } else {
            for (int n = in.next() % 8; n > 0 && !in.done(); --n) {
                const uint8_t k = in.next();
                // An extended key's two codes always arrive together.
                if (k != 0) {
                    keys += static_cast<char>(k);
                } else if (!in.done()) {
                    keys += '\0';
                    keys += static_cast<char>(in.next());
                }
            }
        }
        headless::input_part(keys);
        if (!::arena.TD) check("after the input stage", pass);
    }
    headless::finish();
    return 0;
}
