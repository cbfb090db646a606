#include "game/pads.h"

#include "files/settings.h"
#include "game/hooks.h"
#include "game/record.h"
#include "game/state.h"

namespace {

// The human players follow the computer players in the player slots; a network client's
// controllers drive its own player only.
int16_t own_player() { return net_hooks.own_player ? net_hooks.own_player() : 0; }

class GamePlayers : public plat::PadPlayers {
public:
    int16_t first_human() const override {
        return own_player() ? own_player() : static_cast<int16_t>(cfg.NOFBTS + 1);
    }
    int16_t last_human() const override { return own_player() ? own_player() : cfg.NUMP; }
    const std::string& keys(int16_t player) const override { return cfg.KE[player]; }
    bool paused() const override { return game.PAUSE; }
    bool replaying() const override { return rec::replaying(); }
};

const GamePlayers game_players;

}  // namespace

const plat::PadPlayers& pad_players() { return game_players; }
