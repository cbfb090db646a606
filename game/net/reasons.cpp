/*
 * Finds the words for a disconnect reason by searching a constant table, and returns a reference
 * to a row that lasts as long as the program.
 */
#include "game/net/reasons.h"

namespace netp {

namespace {

// The last entry stands for every reason not listed.
constexpr ReasonText TEXTS[] = {
    {R_HOST_ENDED, false, "the host has ended the game"},
    {R_REFUSED, true, nullptr},
    {R_BEHIND, true, "this client fell more than 10 s behind the game"},
    {R_TOO_OFTEN, true, "too many connections from this address in a minute"},
    {R_BUSY, true, "the host has taken connections from too many addresses this minute"},
    {R_NO_ACK, false,
     "the host let this client go: its acknowledgements did not match the game it was sent"},
    {R_LATE, false, "the host let this client go: it did not catch up with the game in time"},
    {R_REPLACED, false, "this player has joined the host again from elsewhere"},
    {R_NONE, false, "the host has gone"},
};

}  // namespace

const ReasonText& reason_text(uint32_t reason) {
    for (const ReasonText& t : TEXTS)
        if (t.reason == reason) return t;
    // R_LEFT, R_SLOW and R_DISAGREED have no row, so 4 ends here with R_NONE's; a new row must go
    // above that one.
    return TEXTS[sizeof TEXTS / sizeof TEXTS[0] - 1];
}

}  // namespace netp
