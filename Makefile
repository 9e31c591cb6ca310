# The two commands a fresh machine needs: `make play` and `make test`.
PRESET ?= default
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: setup configure build test sanitized fuzz-smoke play release bench fuzz format format-check asan-test tidy clean web web-test serve

setup:
	bash scripts/setup

configure: setup
	cmake --preset $(PRESET)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The fuzz smoke and the sanitizer run first, so that the game's own test summary closes the
# output.
test: format-check build tidy fuzz-smoke asan-test
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	$(MAKE) web-test

# Every test again with the address and undefined-behaviour sanitizers, from the fuzz preset's
# build: one sanitized build of the tree serves the fuzz targets and the tests (at -O2, which also
# takes the tests less CPU than an unoptimised build). Leaks inside outside libraries
# (the D-Bus connection and GL driver SDL opens) are suppressed by name in .ci/lsan.supp; any
# finding in our own code fails. SDL unloads its window libraries before the leak check, which
# would leave their stacks nameless: preloading keeps them mapped. The `asan` preset is the same
# run with GCC, by hand.
LIBS := /usr/lib/x86_64-linux-gnu
ASAN_PRELOAD := $(wildcard $(LIBS)/dri/swrast_dri.so $(LIBS)/libGL.so.1 $(LIBS)/libGLX_mesa.so.0 \
	$(LIBS)/libdbus-1.so.3 $(LIBS)/libX11.so.6 $(LIBS)/libXcursor.so.1 $(LIBS)/libXi.so.6 \
	$(LIBS)/libXrandr.so.2 $(LIBS)/libXss.so.1 $(LIBS)/libXext.so.6 $(LIBS)/libXfixes.so.3 \
	$(LIBS)/libxkbcommon.so.0 $(LIBS)/libwayland-client.so.0 $(LIBS)/libwayland-cursor.so.0 \
	$(LIBS)/libwayland-egl.so.1 $(LIBS)/libdecor-0.so.0 $(LIBS)/libEGL.so.1 $(LIBS)/libEGL_mesa.so.0)
ASAN_ENV := ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/.ci/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 LD_PRELOAD="$(ASAN_PRELOAD)"
# The Slurm test (label slurm) is left out: it checks the README's recipes against a batch engine,
# which the plain run does; the code its shards run is sanitized here by the simulator's tests and
# the merge fuzzer, and a second throwaway cluster would only add a minute.
asan-test: sanitized
	$(ASAN_ENV) ctest --test-dir build/fuzz --output-on-failure -j $(JOBS) -E '^Fuzz\.' -LE slurm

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

sanitized: setup
	cmake --preset fuzz
	cmake --build build/fuzz -j $(JOBS)

# A few seconds of every fuzz target (their CTest tests in the fuzz preset).
fuzz-smoke: sanitized
	ctest --test-dir build/fuzz --output-on-failure -j $(JOBS) -R '^Fuzz\.'

play:
	$(MAKE) build PRESET=release
	./build/release/app/stilts $(ARGS)

bench:
	$(MAKE) build PRESET=release
	for b in build/release/bench/bench_*; do $$b; done

# Every fuzz target for FUZZ_SECONDS each (clang and libFuzzer come with clang-14).
FUZZ_SECONDS ?= 60
fuzz: sanitized
	bash fuzz/run.sh $(FUZZ_SECONDS)

format:
	git ls-files '*.h' '*.cpp' '*.cxx' | xargs clang-format -i

# clang-tidy (.clang-tidy) on the game's sources that differ from TIDY_BASE (the commit before by
# default), with the default build's compile commands. GCC-only warning flags are unknown to
# clang-tidy's compiler, and must not stop it.
TIDY_BASE ?= HEAD~1
TIDY_DIRS := core race bots progression skins ads services content headless
tidy: build
	@files=$$(git diff --name-only --diff-filter=AM $(TIDY_BASE) -- $(addsuffix /*.cpp,$(TIDY_DIRS)) \
	  $(addsuffix /**/*.cpp,$(TIDY_DIRS)) | sort -u); \
	if [ -n "$$files" ]; then echo "clang-tidy: $$files"; \
	  echo "$$files" | xargs -P $(JOBS) -n 2 clang-tidy-14 -p $(BUILD_DIR) --quiet \
	    --extra-arg=-Wno-unknown-warning-option; fi

# Fails on any file the repo's clang-format would change.
format-check: setup
	git ls-files '*.h' '*.cpp' '*.cxx' | xargs clang-format --dry-run --Werror

clean:
	rm -rf build
