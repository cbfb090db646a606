# The two set-up commands: `make play` plays, `make test` runs every test.
# The long forms of the soaks: `make soak` (the rules with four computer players, tens of millions
# of ticks) and `make long-games` (both real programs, sanitizer build, several minutes each).
BUILD      := build
ASAN_BUILD := build-asan
JOBS       ?= $(shell nproc)
SOAK_TICKS ?= 20000000
LONG_GAME_SECONDS ?= 300
LONG_GAME_ROUNDS  ?= 5

.PHONY: deps build build-asan play play-txt test soak long-games clean

deps:
	@./tools/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)

build-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCOIL_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j$(JOBS)

play: build
	cd $(BUILD)/game && ./coilgfx

play-txt: build
	cd $(BUILD)/game && ./coiltxt

test: build build-asan
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j$(JOBS)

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

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
