#pragma once
#include <cstdint>
#include <string>

// Network play's hooks into the program flow (game/net/), installed by the programs that can
// play over a network. Each is empty otherwise, and a game then runs without them.
struct NetHooks {
    // Takes a command line of network play: true when it is one (a wrong one ends the program).
    bool (*arguments)(int argc, char** argv) = nullptr;
    // The usage line of the program named, with network play's forms.
    std::string (*usage)(const char* program) = nullptr;
    // After start-up: the network role begins; true when it replaces the main menu (a client).
    bool (*run)() = nullptr;
    // A game has been set up, is about to take a pass's keys, has read them, has ended.
    void (*game_start)() = nullptr;
    void (*pass_keys)() = nullptr;
    void (*pass_done)() = nullptr;
    void (*game_end)() = nullptr;
    // The program is closing: saves a game under way as rec::save_closed does, and tells the
    // host's clients its end (the pass under way, then the game's end) before the program ends.
    void (*closing)() = nullptr;
    // A tick may leave out its delay (a client catching up with its host).
    bool (*skip_delay)() = nullptr;
    // The one player this program's keys and controllers drive (a client's seat), 0: any.
    int16_t (*own_player)() = nullptr;
    // Who drives player p, for the keys page (a remote player, or the keyboard while hosting);
    // p = 0: the connections that drive nobody. Empty where the page says nothing more.
    std::string (*driver)(int16_t p) = nullptr;
    // A line the end screen adds before its last one; empty: none.
    std::string (*end_note)() = nullptr;
    // The end screen's last line, which says what Enter does; empty: the usual one.
    std::string (*end_last)() = nullptr;
    // A line the main menu adds at its end (empty: none), and a key of that line: true when
    // the key was the line's (the host's waiting room).
    std::string (*menu_line)() = nullptr;
    bool (*menu_key)(char c) = nullptr;
    // Network play's state back to its program-start values (reset_all).
    void (*reset)() = nullptr;
};
extern NetHooks net_hooks;
