// The folders of the game are layers: every include runs downwards, and a new folder gets its
// place in the table below before it builds. docs/HACKING.md draws the same table.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"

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

// A folder whose files are none of the project's own: a hidden one, the browser tests' npm
// packages, and one that CMake configured (build/, the obj-*-linux-gnu/ of dpkg-buildpackage,
// any other name), whose files were made, not written.
bool foreign(const fs::path& root, const fs::path& dir) {
    const std::string name = dir.filename().string();
    return name[0] == '.' || name == "node_modules" || fs::exists(root / dir / "CMakeCache.txt");
}

// The file names git gives (NUL-separated) for the tree at root: what it tracks and what it
// would track (new files, not ignored ones). False when git could not say.
bool git_files(const fs::path& root, std::vector<fs::path>& out) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string top = root.string();
    const char* argv[] = {"git",      "-C",       top.c_str(),          "ls-files", "-z",
                          "--cached", "--others", "--exclude-standard", nullptr};
    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, "git", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string names;
    char buf[4096];
    for (ssize_t n; spawned == 0 && (n = read(fds[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        names.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return false;
    for (std::size_t i = 0, end; (end = names.find('\0', i)) != std::string::npos; i = end + 1)
        out.emplace_back(names.substr(i, end - i));
    return true;
}

// The project's own C++ files, relative to the top: in a git checkout git's files, elsewhere (the
// copy the Debian package is built from has no .git) those a walk of the tree finds; either way
// none in a foreign folder, nor a tracked file deleted since.
std::vector<fs::path> sources(const fs::path& root) {
    std::vector<fs::path> found;
    if (!fs::exists(root / ".git") || !git_files(root, found)) {
        found.clear();
        for (auto it = fs::recursive_directory_iterator(root);
             it != fs::recursive_directory_iterator(); ++it) {
            const fs::path rel = fs::relative(it->path(), root);
            if (it->is_directory() && foreign(root, rel)) it.disable_recursion_pending();
            else if (it->is_regular_file()) found.push_back(rel);
        }
    }
    std::vector<fs::path> out;
    for (const fs::path& f : found) {
        if (!is_source(f) || !fs::is_regular_file(root / f)) continue;
        bool mine = true;
        for (fs::path dir = f.parent_path(); mine && !dir.empty(); dir = dir.parent_path())
            mine = !foreign(root, dir);
        if (mine) out.push_back(f);
    }
    std::sort(out.begin(), out.end());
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

// A tree of the given files (each holding one line), made in the current folder.
void lay(const std::vector<std::string>& files) {
    for (const std::string& f : files) {
        fs::create_directories(fs::path(f).parent_path());
        TempDir::write(f, "x\n");
    }
}

std::vector<std::string> names(const std::vector<fs::path>& files) {
    std::vector<std::string> out;
    for (const fs::path& f : files) out.push_back(f.generic_string());
    return out;
}

// What lies in a tree beside the project's own C++ files: folders CMake configured (found by
// their cache, not by their name; dpkg-buildpackage's among them), npm packages, a hidden
// folder, a file of another kind.
const std::vector<std::string> BESIDE_THE_SOURCES = {
    "obj-x86_64-linux-gnu/CMakeCache.txt",
    "obj-x86_64-linux-gnu/CMakeFiles/3.25.1/CompilerIdCXX/CMakeCXXCompilerId.cpp",
    "obj-x86_64-linux-gnu/game/version.h",
    "mine/CMakeCache.txt",
    "mine/sub/made.cpp",
    "tests/web/node_modules/lib/x.h",
    ".cache/y.cpp",
    "game/notes.txt",
};

TEST(Layers, AWalkOfATreeWithoutGitLeavesOutBuildFolders) {
    TempDir dir;
    lay(BESIDE_THE_SOURCES);
    lay({"game/a.cpp", "game/a.h", "builder/b.cpp"});
    EXPECT_EQ(names(sources(dir.path())),
              (std::vector<std::string>{"builder/b.cpp", "game/a.cpp", "game/a.h"}));
}

TEST(Layers, InACheckoutGitNamesTheFilesNewOnesAmongThem) {
    if (std::system("git --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no git here";
    TempDir dir;
    lay(BESIDE_THE_SOURCES);
    lay({"game/a.cpp", "game/gone.cpp", "game/new.h", "ignored/c.cpp"});
    TempDir::write(".gitignore", "/ignored/\n");
    ASSERT_EQ(std::system("git init -q . && git add game/a.cpp game/gone.cpp"), 0);
    fs::remove("game/gone.cpp");
    EXPECT_EQ(names(sources(dir.path())), (std::vector<std::string>{"game/a.cpp", "game/new.h"}));
    // Without git the ignored file is walked into.
    fs::remove_all(".git");
    EXPECT_EQ(names(sources(dir.path())),
              (std::vector<std::string>{"game/a.cpp", "game/new.h", "ignored/c.cpp"}));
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
