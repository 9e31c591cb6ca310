# The two commands a fresh machine needs: `make play` and `make test`.
PRESET ?= default
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: setup configure build test fuzz-smoke play release bench fuzz format clean web web-test serve

setup:
	bash scripts/setup

configure: setup
	cmake --preset $(PRESET)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The fuzz smoke first, so that the game's own test summary closes the output.
test: build fuzz-smoke
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	$(MAKE) web-test

# The browser build: WebAssembly from the same sources (scripts/web-deps builds its libraries).
WEB_ENV := NODE_PATH=/usr/share/nodejs
web: setup
	JOBS=$(JOBS) bash scripts/web-deps
	$(WEB_ENV) cmake --preset web
	$(WEB_ENV) cmake --build build/web -j $(JOBS)

# Headless Chromium on a touch phone viewport plays the page.
web-test: web
	@[ web/node_modules/.package-lock.json -nt web/package-lock.json ] || (cd web && npm ci --no-audit --no-fund)
	node web/test.mjs build/web/app

# Serves the page to phones on the same network (prints the address to open).
serve: web
	python3 web/serve.py build/web/app $(if $(PORT),--port $(PORT))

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
