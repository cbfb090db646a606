#pragma once
// Recorded games. A game is fixed by what it starts from (the program, the settings in force,
// the level the walls file laid, the random seed and the few values a game takes over from the
// one before) and by the key bytes the input stage reads in each pass. Every game is recorded
// while it is played and saved to last.rec when it ends; a replay plays a recording through the
// same set-up, tick and input stage, with the recorded bytes in place of the keyboard. The file
// format is described in docs/recording.md.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "arena/arena.h"
#include "game/outcome.h"
#include "game/passes.h"

namespace rec {

constexpr uint16_t FORMAT_VERSION = 1;
// The recording of the last game, in the game folder.
constexpr const char* LAST_FILE = "last.rec";
// Room for the passes of one game, reserved at its start so that recording never allocates
// while the game runs; a game that outgrows it is not saved.
constexpr std::size_t STREAM_CAPACITY = 4u << 20;
// Key bytes fed to one pass from elsewhere than the keyboard (feed_key): more than network
// play's host feeds (its 64 held-back keys of two bytes at most, and 4 keys of each seat).
constexpr std::size_t FED_CAPACITY = 512;

// Fixed texts of a replay, beside the strings file's (whose lines are all taken). The title
// while the replay plays, while the viewer holds it, while it plays the passes in which the
// recorded game was paused, and on its end screen; the end screen's line for a replay left
// with Esc, and its last line, since Enter there ends the program.
constexpr const char* TITLE_REPLAY = "replay";
constexpr const char* TITLE_HELD = "replay held (p goes on, Esc leaves)";
constexpr const char* TITLE_PAUSED = "replay, the recorded game paused";
constexpr const char* TITLE_ENDED = "replay ended";
constexpr const char* TITLE_LEFT = "replay left before its end";
constexpr const char* LEFT_EARLY_LINE = "The replay was left before its end.";
constexpr const char* REPLAY_END_LINE = "Press Enter to end the program.";

// Everything besides the keys that shapes a game.
struct Start {
    bool text = false;  // recorded by coiltxt
    uint16_t ncycles = 0;
    int32_t fdel = 0;
    int16_t nump = 0, nofbts = 0, flp_i = 0, es = 0;
    std::string ke[5];
    bool hl = false, hs = false, rp = false;
    int16_t tnp = 0, imp = 0, immc = 0;
    bool twalls = false;
    int16_t rescode = 0;
    bool kbuf = false, kmode = false;
    int16_t dhhc = 0, dhp = 0;
    bool rc = false;
    int16_t hm = 0, vm = 0;
    uint32_t seed = 0;
    // Taken over from the game before: the food-wall cool-down, a food wall asked for in the
    // last pass, death countdowns, immunity counts, food reached in the last tick, and the
    // headings asked for under relative control by players who take no part.
    int16_t nd = 0;
    bool ww = false;
    uint8_t counter[5] = {};
    int16_t imc[5] = {};
    bool prii[5] = {};
    int16_t dlog[5] = {};
    // The grid as the walls file left it: 5 on a wall, 0 elsewhere.
    CO level = {};
};

struct Recording {
    Start start;
    // The passes: see docs/recording.md.
    std::string stream;
    Outcome outcome;
};

// Why a file cannot be replayed.
struct Refusal {
    std::string reason;
};

// The bytes of a recording file, and a recording read from them. parse throws Refusal for a
// newer format, a recording of the other program (text says which program reads), or a
// damaged or cut file.
std::string encode(const Recording& r);
Recording parse(const std::string& bytes, bool text);
// The CRC-32 of the first n bytes of s that a recording ends with: the polynomial of zip and
// zlib (reflected 0xEDB88320, all ones in and out). The browser build has no zlib, so the game
// computes it itself.
uint32_t crc32(const std::string& s, std::size_t n);

// The recording being made (or, in a replay, played) and the outcome of the game just played.
const Recording& current();
Outcome outcome_now();

// Reads a recording for replay in this program; a file that cannot be read or replayed ends
// the program with a report (tests: throws plat::Failure). Nothing is written.
void load(const std::string& name);
bool replaying();
// The replay's title on its end screen: ended, or left before its end.
void show_end();
// A replay of a game being played elsewhere, its passes to come (game/replay.h, play_live):
// nothing loaded but its start; more and keys as play_live takes them. unload_live goes back to
// recording once its game is over; the recording stays current() until the next game.
void load_live(const Start& start, bool (*more)(std::string& stream, Outcome& outcome),
               void (*keys)());
void unload_live();
// The recording of the passes played so far, with the outcome as it stands (a game being
// recorded or replayed); nothing is saved.
Recording so_far();
// Passes played so far in this game, and the key bytes the pass under way has read.
uint32_t pass_number();
std::string_view pass_keys();
// The viewer left the replay with Esc before the recording's end.
bool left_early();
// Back to recording, with nothing loaded (tests).
void reset();

// Hooks of the game set-up: the settings (replay: the recorded ones and the taken-over values;
// otherwise read from the settings file), the seed, the walls file's level, and the start of
// the pass stream once everything is laid.
void settings();
// A game whose settings are held in memory (the headless entry): its set-up neither writes the
// settings file nor reads it back, and plays with the settings in force. It is recorded as any
// other game. Holds until reset or turned off.
void settings_in_memory(bool on);
// The set-up writes the settings in force to the settings file before it reads them, as a game
// started from the main menu does: not in a replay, nor with the settings held in memory.
bool writes_settings();
void seed_random();
void lay_walls();
void begin();
// Hooks of the input stage: a key is waiting (paused: the wait of a paused pass), the next
// key byte, and the end of a pass.
bool key_waiting(bool paused, int paused_wait_ms);
uint8_t read_key();
// A key byte for the pass under way from elsewhere than the keyboard (network play's host: its
// own keys after the input delay and its remote players'): the input stage reads it before the
// key queue's and records it as it records those. Beyond FED_CAPACITY in a pass it is lost.
void feed_key(uint8_t c);
void end_pass();
// The delay after a tick; in a replay the viewer's keys end it early.
void delay(uint16_t ms);
// After the last pass of a game: saves the recording to LAST_FILE in the same never-half-written
// way as the settings file. A game that cannot be saved leaves the old file and goes on; the
// result says whether it was saved.
bool save();
// The window was closed or the terminal went away while a game was under way: its recording
// ends with an Esc read in the pass under way and is saved as save does, so that it replays to
// the same point. Nothing happens in a replay, or when no game is being recorded.
void save_closed();

}  // namespace rec
