#include "game/net/note.h"

#include "arena/arena.h"
#include "draw/draw.h"
#include "game/state.h"

namespace netplay {

Note note;

namespace {

void show_note(const std::string& text) {
    draw_color(15);
    if (text_build) {
        gotoxy(42, static_cast<int16_t>(arena.VM + 1));
    } else {
        disp.X = 321;
        disp.Y = static_cast<int16_t>(max_y() - 7);
    }
    WRT(text.substr(0, 36));
}

}  // namespace

void pause_note(bool held_now, int who) {
    if (held_now && who >= 0 && who <= 4) {
        show_note("paused by " + (note.names[who].empty() ? "?" : note.names[who]));
        note.shown = true;
        note.paused_by = static_cast<uint8_t>(who);
    } else if (note.shown && !game.PAUSE) {
        PDATA();
        note.shown = false;
    }
}

}  // namespace netplay
