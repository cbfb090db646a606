// The folders of the game are layers: every include runs downwards, and a new folder gets its
// place in the table below before it builds. docs/HACKING.md draws the same table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Top to bottom; the folders of one line are one layer. A folder below one of these is the same
// layer as the entry it lies in: it builds on it (a back end on platform's interfaces, network
// play on the game) and is never included by it nor by its sibling folders. The two screens
// implement draw/'s interface with the rules' help, so they stand above the rules, their
// interface below.
const std::vector<std::vector<std::string>> LAYERS = {
    {"apps"},                  // main() of each program
    {"game"},                  // the program's flow, network play
    {"bots"},                  // computer players
    {"controls"},              // key bindings
    {"draw/gfx", "draw/txt"},  // the two screens, one linked into each program
    {"arena"},                 // the rules
    {"draw"},                  // what the rules draw with
    {"files"},                 // messages, settings, check files
    {"platform"},              // the machine and its back ends
};
// Outside the game: they may include any of it, and nothing of the game includes them.
const std::vector<std::string> USERS = {"tests", "tools", "bench", "fuzz"};
// Headers of the libraries under the back ends, which only platform/ includes.
const std::vector<std::string> LIBRARIES = {"SDL",   "curses",        "ncurses",   "term.h",
                                            "enet/", "libwebsockets", "emscripten"};

std::string top_of(const std::string& folder) { return folder.substr(0, folder.find('/')); }

bool starts_with(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

bool within(const std::string& folder, const std::string& entry) {
    return folder == entry || starts_with(folder, entry + "/");
}

// The entry of LAYERS a folder lies in (the longest that holds it), empty for none.
std::string entry_of(const std::string& folder) {
    std::string best;
    for (const auto& layer : LAYERS)
        for (const std::string& e : layer)
            if (within(folder, e) && e.size() > best.size()) best = e;
    return best;
}

int rank_of(const std::string& folder) {
    const std::string e = entry_of(folder);
    for (std::size_t r = 0; r < LAYERS.size(); ++r)
        if (std::find(LAYERS[r].begin(), LAYERS[r].end(), e) != LAYERS[r].end())
            return static_cast<int>(r);
    return -1;
}

// Whether a file in folder `from` may include a header of folder `to`.
bool allowed(const std::string& from, const std::string& to) {
    const int f = rank_of(from), t = rank_of(to);
    if (f < 0 || t < 0) return false;
    if (f != t) return f < t;
    return within(from, to);
}

bool is_source(const fs::path& p) {
    const std::string e = p.extension().string();
    return e == ".cpp" || e == ".h";
}

// The C++ files of the tree, by their folder relative to the top, without build folders.
std::vector<fs::path> sources(const fs::path& root) {
    std::vector<fs::path> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() &&
            (name[0] == '.' || starts_with(name, "build") || name == "node_modules")) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && is_source(it->path()))
            out.push_back(fs::relative(it->path(), root));
    }
    return out;
}

// The header an include line names ("arena/arena.h" or <SDL2/SDL.h>), with its bracket.
std::string included(const std::string& line) {
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line.compare(i, 8, "#include") != 0) return "";
    i = line.find_first_of("\"<", i + 8);
    if (i == std::string::npos) return "";
    const std::size_t end = line.find_first_of("\">", i + 1);
    return end == std::string::npos ? "" : line.substr(i, end - i);
}

}  // namespace

TEST(Layers, TheRuleTakesDownwardArrowsAndASubfolderOnItsOwnFolder) {
    struct Case {
        const char* from;
        const char* to;
        bool ok;
    } cases[] = {
        {"draw/gfx", "arena", true},
        {"arena", "draw/gfx", false},
        {"draw/gfx", "draw", true},
        {"draw", "draw/gfx", false},
        {"draw/gfx", "draw/txt", false},
        {"arena", "draw", true},
        {"draw", "arena", false},
        {"drawing", "platform", false},
        {"game/net", "game", true},
        {"game", "game/net", false},
        {"platform/sdl", "platform", true},
        {"platform/sdl", "platform/term", false},
        {"apps", "platform/sdl", true},
        {"platform", "files", false},
        {"platform/net/browser", "platform/net", true},
        {"platform/web", "platform/net", false},
        {"game", "tests/support", false},
        {"newroom", "platform", false},
    };
    for (const Case& c : cases) EXPECT_EQ(allowed(c.from, c.to), c.ok) << c.from << " -> " << c.to;
}

TEST(Layers, EveryFolderHasItsLayerAndEveryIncludeRunsDownwards) {
    const fs::path root = SOURCE_DIR;
    const auto files = sources(root);
    ASSERT_GT(files.size(), 50u) << "the tree was not found at " << root;
    for (const fs::path& file : files) {
        const std::string folder = file.parent_path().generic_string();
        const std::string top = top_of(folder);
        if (std::find(USERS.begin(), USERS.end(), top) != USERS.end()) continue;
        if (rank_of(folder) < 0) {
            ADD_FAILURE()
                << file.generic_string()
                << ": its folder has no layer; give it one in tests/layers/layers_test.cpp "
                   "and docs/HACKING.md";
            continue;
        }
        std::ifstream in(root / file);
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            const std::string h = included(line);
            const std::string where = file.generic_string() + ":" + std::to_string(n) + ": ";
            if (h.size() < 2) continue;
            if (h[0] == '<') {
                for (const std::string& lib : LIBRARIES)
                    if (starts_with(h.substr(1), lib) && top != "platform")
                        ADD_FAILURE() << where << h << "> is included outside platform/";
                continue;
            }
            const std::string path = h.substr(1);
            const std::size_t slash = path.rfind('/');
            // A generated header (version.h) or a table of the same folder.
            if (slash == std::string::npos) continue;
            const std::string to = path.substr(0, slash);
            EXPECT_TRUE(allowed(folder, to)) << where << folder << " includes " << to;
        }
    }
}
