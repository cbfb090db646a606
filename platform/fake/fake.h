#pragma once
// A back end for tests: nothing is shown, the clock is the fake clock, and keys come from a
// script, each at a time on that clock.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace plat::fake {

// The program asked for a key while none is waiting and none is scripted.
struct OutOfKeys : std::runtime_error {
    OutOfKeys() : std::runtime_error("the key script has run out") {}
};

// The program makes no progress: it polls for ever without waiting, so that the fake clock
// stands still, or it runs on with no key to come that could end it.
struct NoProgress : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Installs the fake back end and the fake clock, clears the key queue and the script.
void install();
void uninstall();
// Keys that arrive when the fake clock reaches at_ms (bytes: extended keys as 0 then the code).
void keys_at(uint64_t at_ms, const std::string& bytes);
// Keys that arrive at once.
void keys(const std::string& bytes);
// Number of pumps so far (each wait point pumps once).
long pumps();
// Every title shown since install, oldest first.
const std::vector<std::string>& titles();

}  // namespace plat::fake
