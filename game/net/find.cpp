/*
 * Asks the local network for hosts, prints the answers as a numbered list and writes the chosen
 * one's address and port into opt. A lone host is taken without a question; otherwise the typed
 * lines go through picked until one names an entry. No answer, a failed search or the end of input
 * ends the program through plat::fatal.
 */
#include "game/net/find.h"

#include <cstdio>
#include <vector>

#include "game/net/options.h"
#include "platform/error.h"

namespace netplay {

namespace net = plat::net;

std::string found_line(int n, const net::Found& f) {
    const int seats = f.about.free_seats;
    return std::to_string(n) + ". " + f.about.name + " at " + f.address + ":" +
           std::to_string(f.port) + ", " + program_name(f.about.program) + " " + f.about.version +
           ", " + std::to_string(seats) + (seats == 1 ? " free seat" : " free seats");
}

int picked(const std::string& line, int n) {
    std::size_t end = line.find_last_not_of(" \t\r\n");
    const std::string digits = end == std::string::npos ? "" : line.substr(0, end + 1);
    // At most three digits, so stoi cannot overflow; a sign or a leading space also gives 0. With
    // n = 3, "2\n" gives 2, while "4" passes here and fails the range below.
    if (digits.empty() || digits.size() > 3 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const int k = std::stoi(digits);
    return k >= 1 && k <= n ? k : 0;
}

void find_host() {
    std::vector<net::Found> found;
    std::string error;
    std::printf("Asking the local network for hosts on UDP port %u...\n", opt.port);
    std::fflush(stdout);
    if (!net::find_hosts(opt.port, FIND_WAIT_MS, found, error)) plat::fatal(1, error);
    if (found.empty())
        plat::fatal(1, "no host answered on the local network (UDP port " +
                           std::to_string(opt.port) + ") within " +
                           std::to_string(FIND_WAIT_MS / 1000) +
                           " s; --join ADDRESS[:PORT] joins one by its address");
    const int n = static_cast<int>(found.size());
    for (int i = 0; i < n; ++i) std::printf("%s\n", found_line(i + 1, found[i]).c_str());
    // 0 means not picked yet, the same value picked returns for a bad line, so the loop simply
    // asks again.
    int k = n == 1 ? 1 : 0;
    // The player's pick, asked again until it is one of the list or the input ends.
    char line[64];
    while (k == 0) {
        std::printf("Join which host (1-%d)? ", n);
        // The prompt has no newline, so it is flushed to be seen before fgets waits.
        std::fflush(stdout);
        if (!std::fgets(line, sizeof line, stdin)) plat::fatal(1, "no host picked");
        k = picked(line, n);
    }
    // The list counts from 1, the vector from 0.
    opt.address = found[k - 1].address;
    opt.port = found[k - 1].port;
    if (n == 1) std::printf("Joining %s:%u\n", opt.address.c_str(), opt.port);
    std::fflush(stdout);
}

}  // namespace netplay
