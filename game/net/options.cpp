#include "game/net/options.h"

#include <unistd.h>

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
           " --host [[ADDRESS:]PORT] [--delay MS] [--name NAME] | " + p +
           " --join ADDRESS[:PORT] [--name NAME]";
}

bool take_options(int argc, char** argv) {
    try {
        if (!parse_options(argc, argv, opt)) return false;
    } catch (const std::invalid_argument&) {
        plat::fatal(1, usage(program_name(my_program())));
    }
    if (opt.name.empty()) opt.name = login_name();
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
        if (i + 1 >= argc) throw std::invalid_argument("");
        const std::string v = argv[i + 1];
        if (std::strcmp(argv[i], "--name") == 0) {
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
    out = o;
    return true;
}

}  // namespace netplay
