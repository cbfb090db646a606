#include "game/net/note.h"

#include <cstdio>

#include "arena/arena.h"
#include "draw/draw.h"
#include "game/state.h"

namespace netplay {

Note note;

namespace {

// Text at a place of the room beside the scores, `col` characters from its start.
void write_at(std::size_t col, const std::string& text) {
    draw_color(15);
    if (text_build) {
        gotoxy(static_cast<int16_t>(42 + col), static_cast<int16_t>(arena.VM + 1));
    } else {
        disp.X = static_cast<int16_t>(321 + 8 * col);
        disp.Y = static_cast<int16_t>(max_y() - 7);
    }
    WRT(text);
}

}  // namespace

void show_notes() {
    // Made in place: a note drawn at every pass takes no memory while the game runs.
    char text[NOTE_WIDTH + 1] = "";
    if (!note.trouble.empty()) {
        std::snprintf(text, sizeof text, "%s", note.trouble.c_str());
    } else if (note.shown) {
        const std::string& who = note.names[note.paused_by];
        std::snprintf(text, sizeof text, "paused by %s", who.empty() ? "?" : who.c_str());
    }
    // A note that goes or gets shorter takes the scores' row with it; the scores come back.
    if (note.drawn != text && !note.drawn.empty()) PDATA();
    note.drawn.assign(text);
    if (text[0] != 0) write_at(0, note.drawn);
    if (!note.you.empty()) write_at(NOTE_WIDTH + 1, note.you);
}

void pause_note(bool held_now, int who) {
    if (held_now && who >= 0 && who <= 4) {
        note.shown = true;
        note.paused_by = static_cast<uint8_t>(who);
    } else if (note.shown && !game.PAUSE) {
        note.shown = false;
    }
    show_notes();
}

}  // namespace netplay
