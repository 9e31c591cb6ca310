# The two commands a fresh machine needs: `make play` and `make test`.
PRESET ?= default
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: setup configure build test fuzz-smoke play release bench fuzz format clean

setup:
	bash scripts/setup

configure: setup
	cmake --preset $(PRESET)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The fuzz smoke first, so that the game's own test summary closes the output.
test: build fuzz-smoke
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# A few seconds of every fuzz target (their CTest tests in the fuzz preset).
fuzz-smoke: setup
	cmake --preset fuzz
	cmake --build build/fuzz -j $(JOBS)
	ctest --test-dir build/fuzz --output-on-failure -j $(JOBS)

play:
	$(MAKE) build PRESET=release
	./build/release/app/stilts $(ARGS)

bench:
	$(MAKE) build PRESET=release
	for b in build/release/bench/bench_*; do $$b; done

# Every fuzz target for FUZZ_SECONDS each (clang and libFuzzer come with clang-14).
FUZZ_SECONDS ?= 60
fuzz: setup
	cmake --preset fuzz
	cmake --build build/fuzz -j $(JOBS)
	bash fuzz/run.sh $(FUZZ_SECONDS)

format:
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf build
