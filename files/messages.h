#pragma once
// The lines of the strings file by name: STR_A[MSG_DEATHS] is what the end screen writes after a
// player's number. Lines that no part of the game reads (3, 9-12, 15, 35, 55-57, 74-128) are
// loaded all the same and have no name; so has line 8, the graphics driver directory, which a
// screen drawn in memory has no use for.

enum Msg : int {
    // File names.
    MSG_SETTINGS_FILE = 1,  // the settings file
    MSG_WALLS_FILE = 2,     // the walls file (the level)
    MSG_GUARDED_HEAD = 4,   // a guarded data file is named head + number 0..7 + tail
    MSG_GUARDED_TAIL = 5,
    MSG_CHECK_PART1 = 6,  // a check file is named by its file's first characters + part 1 + part 2
    MSG_CHECK_PART2 = 7,
    // The damaged-file message before the crash screen (line 15 is not shown).
    MSG_DAMAGED_1 = 13,
    MSG_DAMAGED_2 = 14,
    MSG_DAMAGED_3 = 16,
    // Page files of the menus.
    MSG_PAGE_MAIN = 17,
    MSG_PAGE_BOTS = 33,
    MSG_PAGE_RESOLUTION = 37,
    MSG_PAGE_ARENA = 41,
    MSG_PAGE_KEYS = 44,
    MSG_PAGE_OPTIONS = 52,
    // The main menu, below its page.
    MSG_MENU_LINE = 18,
    MSG_MENU_NUMP = 19,         // label of the number of snakes
    MSG_MENU_NCYCLES = 20,      // label of the speed
    MSG_MENU_ITEMS_FIRST = 21,  // seven lines, 21..27
    MSG_MENU_ITEMS_LAST = 27,
    MSG_MENU_TAIL_FIRST = 28,  // three lines after two empty ones, 28..30
    MSG_MENU_TAIL_LAST = 30,
    // The settings pages.
    MSG_PROMPT = 31,        // the prompt for a number; the item's number and ": " follow
    MSG_NOT_ALLOWED = 32,   // a value out of range, a key the resolution page does not list
    MSG_PAGE_FOOT = 34,     // the line below every settings page's items
    MSG_NOFBTS = 36,        // label of the number of computer players
    MSG_RESOLUTION_1 = 38,  // labels of resolutions 1..3 (4 has a built-in label)
    MSG_RESOLUTION_2 = 39,
    MSG_RESOLUTION_3 = 40,
    MSG_FLP_I = 42,   // label of the wall density
    MSG_ES = 43,      // label of the cell size
    MSG_KEYS_1 = 45,  // the key page's five lines, in the order 45, 46, 47, 48, 72
    MSG_KEYS_2 = 46,
    MSG_KEYS_3 = 47,
    MSG_KEYS_4 = 48,
    MSG_KEYS_5 = 72,
    MSG_KEYS_PLAYER1 = 49,  // headings of the players' key lists
    MSG_KEYS_PLAYER2 = 50,
    MSG_KEYS_PLAYER3 = 51,
    MSG_KEYS_PLAYER4 = 73,
    MSG_ON = 53,   // the word of a switch that is on (first four characters shown)
    MSG_OFF = 54,  // and of one that is off
    MSG_TNP = 58,  // options page labels
    MSG_IMP = 59,
    MSG_IMMC = 60,
    MSG_TWALLS = 61,
    MSG_KBUF = 62,
    MSG_DHP = 67,
    MSG_DHHC = 68,
    MSG_KMODE = 69,
    // The end screen: number, deaths, kills, end of line; the last line; no room for a snake.
    MSG_DEATHS = 63,
    MSG_FRAGS = 64,
    MSG_RESULT_END = 65,
    MSG_END_LAST = 66,
    MSG_NO_ROOM_1 = 70,
    MSG_NO_ROOM_2 = 71,
};
