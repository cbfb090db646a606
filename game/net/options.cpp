#include "game/net/options.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "arena/arena.h"
#include "game/net/find.h"
#include "game/net/protocol.h"
#include "platform/error.h"

namespace netplay {

Options opt;

namespace {

[[noreturn]] void wrong(const std::string& what) { throw std::invalid_argument(what); }

uint16_t parse_port(const std::string& arg, const std::string& s) {
    if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(s) < 1 || std::stoi(s) > 65535)
        wrong(arg + ": the port is a number from 1 to 65535");
    return static_cast<uint16_t>(std::stoi(s));
}

// An address with more than one colon, or in brackets, is an IPv6 one.
bool ipv6(const std::string& where) {
    return where.find('[') != std::string::npos || where.find(':') != where.rfind(':');
}

// The name as the handshake keeps it, and what was done to it when that is not the name given.
std::string take_name(const std::string& given, std::string& note) {
    const std::string name = netp::clean_name(given);
    if (name != given)
        note = name.empty() ? "the name \"" + given +
                                  "\" has nothing the game can show: the login name is taken"
                            : "the name \"" + given + "\" is \"" + name + "\" here (" +
                                  std::to_string(netp::MAX_NAME) + " printable characters at most)";
    return name;
}

// The host's key, once, for its player to pass on: the joiners' command line and the link for
// browsers (its fragment never reaches a server). ADDRESS stands for the address the
// joiners reach this machine at, which the host cannot know behind a router.
void show_key(const Options& o) {
    const char* p = program_name(my_program());
    const std::string where =
        (o.address.empty() ? std::string("ADDRESS") : o.address) + ":" + std::to_string(o.port);
    std::printf("%s: join key %s (tell it only to your players)\n  %s --join %s --key %s\n", p,
                o.key.c_str(), p, where.c_str(), o.key.c_str());
    if (my_program() == netp::PROGRAM_GFX)
        std::printf("  http://%s/#key=%s\n", where.c_str(), netp::link_word(o.key).c_str());
    // coiltxt's screen is about to cover the terminal: a key the host made is read first.
    const bool wait = o.make_key && my_program() == netp::PROGRAM_TXT && isatty(0) && isatty(1);
    if (wait) std::printf("Press Enter to go on.\n");
    std::fflush(stdout);
    if (wait)
        for (int c = 0; c != '\n' && c != EOF;) c = std::getchar();
}

}  // namespace

uint8_t my_program() { return text_build ? netp::PROGRAM_TXT : netp::PROGRAM_GFX; }

const char* program_name(uint8_t p) {
    return p == netp::PROGRAM_TXT ? "coiltxt" : p == netp::PROGRAM_GFX ? "coilgfx" : "?";
}

std::string login_name() {
    const char* u = std::getenv("USER");
    if (!u || !*u) u = getlogin();
    return netp::clean_name(u ? u : "player");
}

std::string usage(const char* p) {
    return std::string("usage: ") + p + " [--replay FILE] | " + p +
           " --host [[ADDRESS:]PORT] [--delay MS] [--name NAME] [--watch] [--key [WORD]] "
           "[--keyless watch|refuse] | " +
           p + " --join [ADDRESS][:PORT] [--name NAME] [--key WORD]";
}

bool take_options(int argc, char** argv) {
    try {
        if (!parse_options(argc, argv, opt)) return false;
    } catch (const std::invalid_argument& e) {
        plat::fatal(1, std::string(e.what()) + "\n" + usage(program_name(my_program())));
    }
    if (opt.name.empty()) opt.name = login_name();
    if (opt.join && opt.address.empty()) find_host();
    if (opt.host && opt.address.empty())
        std::printf("%s: hosting on port %u; on the local network `%s --join` finds it\n",
                    program_name(my_program()), opt.port, program_name(my_program()));
    // Said once, before the screen is taken; the client's waiting screen says it again.
    if (!opt.name_note.empty())
        std::fprintf(stderr, "%s: %s\n", program_name(my_program()), opt.name_note.c_str());
    for (int i = 2; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--key") == 0 && opt.key == argv[i + 1])
            std::memset(argv[i + 1], 'x', std::strlen(argv[i + 1]));
    if (opt.make_key) {
        opt.key = netp::new_key();
        if (opt.key.empty()) plat::fatal(1, "no random numbers for the join key");
    }
    if (opt.host && !opt.key.empty()) show_key(opt);
    return true;
}

bool parse_options(int argc, char** argv, Options& out) {
    if (argc < 2 || (std::strcmp(argv[1], "--host") != 0 && std::strcmp(argv[1], "--join") != 0))
        return false;
    Options o;
    o.host = std::strcmp(argv[1], "--host") == 0;
    o.join = !o.host;
    o.port = netp::DEFAULT_PORT;
    o.delay_ms = netp::DEFAULT_DELAY_MS;
    const std::string role = argv[1];
    int i = 2;
    // The address and port, both optional: a client without an address asks the local network.
    if (i < argc && std::strncmp(argv[i], "--", 2) != 0) {
        // ADDRESS[:PORT] for a client; a host's lone number is its port.
        const std::string where = argv[i++];
        if (ipv6(where)) wrong(where + ": only IPv4 addresses are spoken (as 192.168.1.20)");
        const std::size_t colon = where.rfind(':');
        if (o.join || colon != std::string::npos) {
            o.address = where.substr(0, colon);
            if (colon != std::string::npos) o.port = parse_port(where, where.substr(colon + 1));
        } else {
            o.port = parse_port(where, where);
        }
    }
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (o.host && arg == "--watch") {
            o.watch = true;
            continue;
        }
        // --key alone: the host makes the key.
        if (arg == "--key" && (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0)) {
            if (o.join) wrong("--key: a joiner gives the host's key word");
            o.make_key = true;
            continue;
        }
        if (arg != "--name" && arg != "--delay" && arg != "--key" &&
            !(o.host && arg == "--keyless"))
            wrong(arg + ": not an option of " + role);
        if (arg == "--delay" && !o.host) wrong("--delay: only the host sets the input delay");
        if (i + 1 >= argc) wrong(arg + " needs a value");
        const std::string v = argv[++i];
        if (arg == "--name") {
            o.name = take_name(v, o.name_note);
        } else if (arg == "--key") {
            const std::string why = netp::key_problem(v);
            if (!why.empty()) wrong("--key: " + why);
            o.key = v;
        } else if (arg == "--keyless") {
            if (v != "watch" && v != "refuse")
                wrong("--keyless: watch or refuse, not " + netp::clean_name(v));
            o.keyless_watch = v == "watch";
        } else {
            if (v.empty() || v.size() > 4 ||
                v.find_first_not_of("0123456789") != std::string::npos ||
                std::stoi(v) > netp::MAX_DELAY_MS)
                wrong("--delay " + v + ": the input delay is 0 to " +
                      std::to_string(netp::MAX_DELAY_MS) + " ms");
            o.delay_ms = static_cast<uint16_t>(std::stoi(v));
        }
    }
    if (o.keyless_watch && o.key.empty() && !o.make_key)
        wrong("--keyless: a host without --key lets everyone play");
    out = o;
    return true;
}

}  // namespace netplay
