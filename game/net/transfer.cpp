#include "game/net/transfer.h"

#include <cstdint>

#include "game/net/host.h"
#include "game/net/note.h"
#include "game/record.h"
#include "platform/clock.h"
#include "platform/net/net.h"

namespace netplay {

namespace {

namespace net = plat::net;

// The next pieces of the game so far for a late joiner, at most `most`; once it has every pass
// played, it is in the game and gets the passes from this one on as they are played.
void send_pieces(int i, int most) {
    Peer& p = hs.peers[i];
    netp::Transfer t{p.sent_bytes, p.sent_passes};
    bool last = false;
    for (int n = 0; n < most && !last; ++n) {
        if (!netp::next_piece(rec::current().stream, rec::pass_number(), t, hs.chunk, last)) break;
        netp::encode(hs.chunk, hs.out);
        net::send(i, hs.out);
    }
    p.sent_bytes = t.bytes;
    p.sent_passes = t.passes;
    if (!last) return;
    p.status = PeerStatus::live;
    // Its acknowledgements count from its first live pass.
    p.acked_pass = rec::pass_number();
    p.acked_ms = p.live_ms = plat::ticks_ms();
    // A game held with p says by whom from the joiner's first live pass.
    if (note.shown && hs.in_game) {
        netp::encode(netp::Held{rec::pass_number() + 1, note.paused_by}, hs.out);
        net::send(i, hs.out);
    }
}

}  // namespace

void host_transfers() {
    const uint64_t t = plat::ticks_ms();
    int sending = 0;
    for (const Peer& p : hs.peers) sending += p.status == PeerStatus::sending;
    for (int i = 0; i < net::MAX_PEERS && sending < MAX_TRANSFERS; ++i) {
        Peer& p = hs.peers[i];
        if (p.status != PeerStatus::joining) continue;
        send_start(i);
        p.status = PeerStatus::sending;
        p.sending_ms = t;
        p.sent_bytes = 0;
        p.sent_passes = 0;
        ++sending;
    }
    for (int i = 0; i < net::MAX_PEERS; ++i) {
        if (hs.peers[i].status != PeerStatus::sending) continue;
        if (t - hs.peers[i].sending_ms > TRANSFER_MS) drop(i, netp::R_LATE);
        else send_pieces(i, PIECES_PER_PASS);
    }
}

void finish_transfers() {
    for (int i = 0; i < net::MAX_PEERS; ++i)
        if (hs.peers[i].status == PeerStatus::sending) send_pieces(i, INT32_MAX);
}

}  // namespace netplay
