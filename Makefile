# The two set-up commands: `make play` plays, `make test` runs every test. `make bench` measures
# (a few minutes) and prints one table of figures; it is no part of `make test`. `make fuzz` runs
# the fuzzers for longer than `make test` does. The long forms of the soaks: `make soak` (the
# rules with four computer players, tens of millions of ticks) and `make long-games` (both real
# programs, sanitizer build, several minutes each).
BUILD      := build
ASAN_BUILD := build-asan
FUZZ_BUILD := build-fuzz
WEB_BUILD  := build-web
WEB_PORT   ?= 8000
JOBS       ?= $(shell nproc)
# Seconds per fuzzer: `make fuzz` runs long, `make test` briefly, from the seeds alone.
FUZZ_SECONDS       ?= 60
FUZZ_SHORT_SECONDS ?= 8
SOAK_TICKS ?= 20000000
LONG_GAME_SECONDS ?= 300
LONG_GAME_ROUNDS  ?= 5

.PHONY: deps deps-play build build-asan build-fuzz web serve-web bench-web play play-txt \
	test fuzz fuzz-short bench soak long-games golden format format-check clean

# The Debian packages (tools/install-deps.sh reads the build's from debian/control): `deps` all
# that the tests take too, `deps-play` only what building and playing the game takes.
deps:
	@./tools/install-deps.sh

deps-play:
	@./tools/install-deps.sh play

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)

# Playing builds one program and its game folder, nothing of the tests. A build folder made
# here leaves the tests out, since their libraries may be missing; `make build` takes them in
# again, and a build folder that has them keeps them.
PLAY_TESTING = $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DBUILD_TESTING=OFF)
build-play-%: deps-play
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(PLAY_TESTING) >/dev/null
	@cmake --build $(BUILD) -j$(JOBS) --target $* gamedata checkfiles

build-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCOIL_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j$(JOBS)

# The fuzzers need clang and libFuzzer; they get a build folder of their own.
build-fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DCOIL_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) --target fuzzers -j$(JOBS)

# The browser build: Debian's em++, a build folder of its own, the page in $(WEB_BUILD)/site.
# Debian's emscripten needs its node modules from /usr/share/nodejs; the tools built for the build
# itself run under node, without the option for threads that this node no longer knows.
web: deps
	@NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_CROSSCOMPILING_EMULATOR=$$(command -v node) >/dev/null
	@NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j$(JOBS)

# Figures of the browser build in headless chromium: folder size, load time, processor use.
bench-web: web
	@node bench/web_bench.mjs $(WEB_BUILD)/site

serve-web: web
	@echo "coilweb: http://127.0.0.1:$(WEB_PORT)/"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB_BUILD)/site

play: build-play-coilgfx
	cd $(BUILD)/game && ./coilgfx

play-txt: build-play-coiltxt
	cd $(BUILD)/game && ./coiltxt

test: format-check build build-asan web
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j$(JOBS)
	@# Verbose, so that a skip (no chromium that can start) shows its reason.
	cd $(WEB_BUILD) && ctest --output-on-failure --verbose
	@$(MAKE) --no-print-directory fuzz-short
	@$(MAKE) --no-print-directory test-deb

# The layout of every C++ source against .clang-format (clang-format 14): `make format-check`
# (part of `make test`) changes nothing and fails on a difference, `make format` rewrites.
FORMAT_SOURCES = $(shell find apps arena bots controls draw files game platform tests bench \
	fuzz tools -name node_modules -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sort)
format-check: deps
	@clang-format-14 --dry-run --Werror $(FORMAT_SOURCES)

format: deps
	clang-format-14 -i $(FORMAT_SOURCES)

# The Debian package: `make deb` runs dpkg-buildpackage on a copy of the tree and puts the .deb
# into build/, running the package's own tests in its build; `make test-deb` (the end of `make
# test`) builds it so too, checks it, installs it on this machine (root or sudo), plays it and
# purges it again.
.PHONY: deps-deb deb test-deb
deps-deb:
	@./tools/install-deps.sh deb

deb: deps-deb
	@./tools/build-deb.sh $(BUILD) $(JOBS)

test-deb: deps-deb
	bash tests/package/test_deb.sh $(BUILD) $(JOBS)

# Every fuzzer for FUZZ_SECONDS; what the runs find stays in build-fuzz/work for the next run.
fuzz: build-fuzz
	./fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_BUILD)/work $(FUZZ_SECONDS)

fuzz-short: build-fuzz
	@rm -rf $(FUZZ_BUILD)/short
	./fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_BUILD)/short $(FUZZ_SHORT_SECONDS)

# The build's messages go to stderr, so that stdout holds the table alone.
bench:
	@$(MAKE) --no-print-directory build >&2
	@bash bench/run.sh $(BUILD)

# Random games on the rules of both programs with the arena's invariants checked after every
# tick: SOAK_TICKS ticks for each soak (COIL_SOAK_SEED picks other games for the arena's).
soak: build
	cd $(BUILD) && COIL_SOAK_TICKS=$(SOAK_TICKS) ./tests/test_core --gtest_filter='*Soak*'

# Four computer players at 128 ticks a second on random settings, in the real programs of the
# sanitizer build: LONG_GAME_SECONDS for each program, in LONG_GAME_ROUNDS starts with settings
# of their own.
long-games: build-asan
	COIL_LONG_GAME_SECONDS=$(LONG_GAME_SECONDS) COIL_LONG_GAME_ROUNDS=$(LONG_GAME_ROUNDS) \
		bash tests/e2e/test_long_games.sh $(ASAN_BUILD)/game

# The golden games of tests/golden recorded again, for a change of the rules that is meant:
# the differences then show in the tree.
golden: build
	$(BUILD)/tests/record_golden_gfx tests/golden
	$(BUILD)/tests/record_golden_txt tests/golden

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WEB_BUILD)
