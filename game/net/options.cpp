#include "game/net/options.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "arena/arena.h"
#include "game/net/protocol.h"
#include "platform/error.h"

namespace netplay {

Options opt;

namespace {

uint16_t parse_port(const std::string& s) {
    if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos)
        throw std::invalid_argument("");
    const int v = std::stoi(s);
    if (v < 1 || v > 65535) throw std::invalid_argument("");
    return static_cast<uint16_t>(v);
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
           " --host [[ADDRESS:]PORT] [--delay MS] [--name NAME] [--key [WORD]] [--keyless "
           "watch|refuse] | " +
           p + " --join ADDRESS[:PORT] [--name NAME] [--key WORD]";
}

bool take_options(int argc, char** argv) {
    try {
        if (!parse_options(argc, argv, opt)) return false;
    } catch (const std::invalid_argument& e) {
        const std::string why = e.what();
        plat::fatal(1, (why.empty() ? "" : why + "; ") + usage(program_name(my_program())));
    }
    if (opt.name.empty()) opt.name = login_name();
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
    int i = 2;
    // The address and port: optional for a host, required for a client.
    if (i < argc && std::strncmp(argv[i], "--", 2) != 0) {
        // ADDRESS[:PORT] for a client; a host's lone number is its port.
        const std::string where = argv[i++];
        const std::size_t colon = where.rfind(':');
        if (o.join || colon != std::string::npos) {
            o.address = where.substr(0, colon);
            if (colon != std::string::npos) o.port = parse_port(where.substr(colon + 1));
        } else {
            o.port = parse_port(where);
        }
        if (o.join && o.address.empty()) throw std::invalid_argument("");
    } else if (o.join) {
        throw std::invalid_argument("");
    }
    for (; i < argc; i += 2) {
        // --key alone: the host makes the key.
        if (std::strcmp(argv[i], "--key") == 0 &&
            (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0)) {
            if (o.join) throw std::invalid_argument("--key: a joiner gives the host's key word");
            o.make_key = true;
            --i;
            continue;
        }
        if (i + 1 >= argc) throw std::invalid_argument(std::string(argv[i]) + ": no value");
        const std::string v = argv[i + 1];
        if (std::strcmp(argv[i], "--key") == 0) {
            const std::string why = netp::key_problem(v);
            if (!why.empty()) throw std::invalid_argument("--key: " + why);
            o.key = v;
        } else if (o.host && std::strcmp(argv[i], "--keyless") == 0) {
            if (v != "watch" && v != "refuse")
                throw std::invalid_argument("--keyless: watch or refuse, not " +
                                            netp::clean_name(v));
            o.keyless_watch = v == "watch";
        } else if (std::strcmp(argv[i], "--name") == 0) {
            o.name = netp::clean_name(v);
        } else if (o.host && std::strcmp(argv[i], "--delay") == 0) {
            if (v.empty() || v.size() > 4 || v.find_first_not_of("0123456789") != std::string::npos)
                throw std::invalid_argument("");
            const int d = std::stoi(v);
            if (d > netp::MAX_DELAY_MS) throw std::invalid_argument("");
            o.delay_ms = static_cast<uint16_t>(d);
        } else {
            throw std::invalid_argument("");
        }
    }
    if (o.keyless_watch && o.key.empty() && !o.make_key)
        throw std::invalid_argument("--keyless: a host without --key lets everyone play");
    out = o;
    return true;
}

}  // namespace netplay
