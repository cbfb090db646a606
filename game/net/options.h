#pragma once
// Network play's command line: the role, the host's address and port, the input delay and the
// player's name, the join key; and which program this is, as the handshake names it.
#include <cstdint>
#include <string>

namespace netplay {

// What the command line asked for.
struct Options {
    bool host = false, join = false;  // the role: `--host` or `--join`
    std::string address;              // host: the address to listen on (empty: all); join: the host
    uint16_t port = 0;                // the host's port
    uint16_t delay_ms = 0;            // host: the input delay (`--delay`)
    std::string name;                 // the player's name (`--name`, else the login name)
    // What was done to the name given to make it one of the handshake (empty: nothing).
    std::string name_note;
    // host: its keyboard only watches, every human player is for remote players (`--watch`).
    bool watch = false;
    std::string key;             // the join key word; empty: none
    bool make_key = false;       // host: --key without a word, the host makes one
    bool keyless_watch = false;  // host: a joiner without the key watches (else it is refused)
};
// The options of this program run, set once from its command line (reset by reset_all).
extern Options opt;

// Reads a command line of network play; false when it is none. A wrong one throws a
// std::invalid_argument that names the argument and what is wrong with it.
bool parse_options(int argc, char** argv, Options& out);
// Reads the command line into opt, the login name when no name is given, a host's new key
// made (and shown once on stdout with the ways to join); a wrong one ends the program with
// what is wrong and the usage line. The key word given is wiped from argv, so that the
// system's list of processes does not show it.
bool take_options(int argc, char** argv);
// The usage line of the program named.
std::string usage(const char* program);

// This program (netp::PROGRAM_GFX or PROGRAM_TXT), and a program's name.
uint8_t my_program();
const char* program_name(uint8_t p);
// The player's login name, cleaned as a name of the handshake.
std::string login_name();

}  // namespace netplay
