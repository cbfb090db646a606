#pragma once
// Draws the changed cells of the text screen on the terminal with the terminal's own strings
// (cursor moves, colours), found through terminfo: only what differs from what the terminal
// shows, by the shortest moves it offers, in one write. Curses keeps the terminal's set-up, the
// keys and the restore.
namespace plat::term::painter {

// How the sixteen DOS colours are shown.
enum class Colors { none, eight, sixteen };

// Takes the terminal's strings; after curses has started. The terminal rows and columns are
// those curses found.
void start(Colors colors, int rows, int cols);
// A new size of the terminal.
void resize(int rows, int cols);
// Clears the terminal; the next paint sends every cell.
void clear();
// Sends every changed cell of the text screen in one write; nothing when nothing changed.
void paint();
// Gives the terminal back to curses' drawing: normal attributes and colours, the cursor at the
// bottom left, where curses knows it is. Queued in curses' output; its next refresh sends it.
void park();

}  // namespace plat::term::painter
