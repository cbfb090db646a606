#pragma once
// Why a connection was ended (the transport's disconnect data), and what a client says when its
// host ended it so.
#include <cstdint>

namespace netp {

enum Reason : uint32_t {
    R_NONE = 0,
    R_HOST_ENDED = 1,  // the host's player quit
    R_REFUSED = 2,     // the handshake was refused (a REFUSE came first, or the connect data)
    R_LEFT = 3,        // the client left
    R_SLOW = 4,        // the handshake was not finished in time
    R_BEHIND = 5,      // the client fell too far behind the host's game
    R_TOO_OFTEN = 6,   // too many connections from the client's address in a minute
    R_LATE = 7,        // a late joiner did not catch up with the game in time
    R_REPLACED = 8,    // the same player came back on another connection
    R_DISAGREED = 9,   // the client's game went differently from the host's
    R_BUSY = 10,       // the host counts the connections of too many addresses this minute
    R_NO_ACK = 11,     // the client acknowledged passes it was not sent, or nothing it was sent
};

// What a client says of the end of its connection for reason: the words after "the host
// refused to play: " for a refusal (refused), otherwise its whole last line. A reason the table
// does not know (or none) is a host that has gone.
struct ReasonText {
    uint32_t reason;
    bool refused;      // the host would not play with this client
    const char* text;  // nullptr: the words come with the refusal itself
};
const ReasonText& reason_text(uint32_t reason);

}  // namespace netp
