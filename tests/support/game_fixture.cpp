/*
 * Builds the game afresh for each test: globals are reset and the data files copied in before the
 * strings and settings are read and the screen is opened. Teardown closes the screen while the
 * fake back end is still installed.
 */
#include "tests/support/game_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "arena/arena.h"
#include "draw/draw.h"
#include "files/settings.h"
#include "files/strings.h"
#include "game/loop.h"
#include "game/state.h"
#include "platform/error.h"
#include "platform/fake/fake.h"

void GameFixture::ship(const std::string& name) {
    std::filesystem::copy_file(std::string(TEST_DATA_DIR) + "/" + name, name,
                               std::filesystem::copy_options::overwrite_existing);
}

std::string GameFixture::file_line(const std::string& name, int n) {
    std::istringstream in(TempDir::read(name));
    std::string line;
    for (int i = 0; i < n; ++i) std::getline(in, line);
    // getline cuts only at the line feed, so "12\r\n" leaves "12\r"; the empty check comes first
    // because back() needs a character.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

void GameFixture::SetUp() {
    reset_all();
#ifdef COIL_TEXT_TESTS
    text_build = true;
#else
    text_build = false;
#endif
    plat::set_throw_on_failure(true);
    plat::fake::install();
    for (const auto& e : std::filesystem::directory_iterator(TEST_DATA_DIR))
        ship(e.path().filename().string());
    ::strs.SPATH = "coilstrs.txt";
    READ_STRINGS();
    INIT();
    GRAPH_INIT();
    arena_size();
}

void GameFixture::TearDown() {
    graph_done();
    plat::fake::uninstall();
}
