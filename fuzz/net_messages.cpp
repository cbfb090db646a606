// The parsers of network play's messages, of both sides, on any datagram. A parser may only
// refuse or take in a message that its encoder writes back byte for byte; a game start that
// is taken in is read as a recording the way a client reads it; a pass stream of any bytes is
// merged into runs without reading past its end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support.h"
#include "game/net/protocol.h"
#include "game/record.h"

namespace {

template <class M>
void round_trip(const std::string& in, const char* what) {
    M m;
    if (!netp::parse(in, m)) return;
    std::string out;
    netp::encode(m, out);
    if (out != in) fuzz::fault(std::string("a ") + what + " message reads back differently");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string in = fuzz::bytes_of(data, size);
    // The host's side.
    round_trip<netp::Hello>(in, "HELLO");
    round_trip<netp::Keys>(in, "KEYS");
    round_trip<netp::Ack>(in, "ACK");
    round_trip<netp::Answer>(in, "ANSWER");
    for (uint8_t kind : {netp::CHECK, netp::DISAGREE}) {
        netp::Check c;
        if (!netp::parse(in, c, kind)) continue;
        std::string out;
        netp::encode(c, out, kind);
        if (out != in) fuzz::fault("a CHECK or DISAGREE message reads back differently");
    }
    // The client's side.
    round_trip<netp::Welcome>(in, "WELCOME");
    round_trip<netp::Refuse>(in, "REFUSE");
    round_trip<netp::Pass>(in, "PASS");
    round_trip<netp::End>(in, "END");
    round_trip<netp::Chunk>(in, "CHUNK");
    round_trip<netp::Held>(in, "HELD");
    round_trip<netp::Challenge>(in, "CHALLENGE");
    round_trip<netp::Lobby>(in, "LOBBY");
    round_trip<netp::Start>(in, "START");
    netp::Start s;
    if (netp::parse(in, s)) {
        for (bool text : {false, true}) {
            try {
                rec::parse(s.start, text);
            } catch (const rec::Refusal&) {}
        }
    }
    // A stream of any bytes is cut without reading past its end.
    uint32_t passes = 0;
    for (std::size_t at = 0, end = 0; at < in.size(); at = end) {
        end = passes::cut(in, at, netp::MAX_CHUNK, passes);
        if (end > in.size()) fuzz::fault("a piece of a stream ends past it");
        if (end == at) break;
    }
    const std::string merged = passes::merge_runs(in);
    if (merged.size() > in.size() + 5) fuzz::fault("merging runs made a stream longer");
    return 0;
}
