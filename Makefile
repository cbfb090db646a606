# The two set-up commands: `make play` plays, `make test` runs every test. `make bench` measures
# (a few minutes) and prints one table of figures; it is no part of `make test`.
BUILD      := build
ASAN_BUILD := build-asan
JOBS       ?= $(shell nproc)

.PHONY: deps build build-asan play play-txt test bench clean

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

# The build's messages go to stderr, so that stdout holds the table alone.
bench:
	@$(MAKE) --no-print-directory build >&2
	@bash bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
