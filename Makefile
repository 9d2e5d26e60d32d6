# The two commands a newcomer needs: `make play` and `make test`.
# Both install what is missing first (scripts/setup.sh), then build with CMake.
# The web build has its own targets (web, serve, web-test); only they need emscripten and
# Chromium, which the set-up installs when one of them is asked for.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# The compilers run at once: JOBS, or fewer when the free memory holds fewer (each takes up to
# about 700 MB). Worked out again at each build, from the memory free at that moment.
MEMINFO ?= /proc/meminfo
BUILD_JOBS = $(shell scripts/build_jobs.sh $(JOBS) $(MEMINFO))

.PHONY: play test setup build build-asan build-game clean install dist bench soak fuzz web web-setup web-assets serve web-dist web-test web-screens web-measure \
	server-setup server server-test server-load

setup:
	@scripts/setup.sh

# Configured once; after that the build itself runs CMake again when a CMakeLists.txt changes,
# so a built, unchanged tree goes straight on.
build: setup
	@test -f build/build.ninja || cmake --preset default
	@cmake --build --preset default -j $(BUILD_JOBS)

build-asan: setup
	@test -f build-asan/build.ninja || cmake --preset asan
	@cmake --build --preset asan -j $(BUILD_JOBS)

# Only the game and what it loads (pictures, sounds, fonts): not the tests or the benchmarks.
build-game: setup
	@test -f build/build.ninja || cmake --preset default
	@cmake --build --preset default -j $(BUILD_JOBS) --target dolve

play: build-game
	./build/dolve $(ARGS)

# Installs the game, its assets, a menu entry and its icons under $(PREFIX) (DESTDIR is
# honoured, for packaging).
PREFIX ?= /usr/local
install: build-game
	@cmake --build --preset default -j $(BUILD_JOBS) --target dolve_desktop_files
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

# The Debian package of the game and its debug information apart (dolve_VERSION_ARCH.deb and
# dolve-dbgsym_VERSION_ARCH.ddeb), made by CPack from the same install rules, into build/packages/.
dist: build-game
	@cmake --build --preset default -j $(BUILD_JOBS) --target dolve_desktop_files
	cpack --config build/CPackConfig.cmake -B build/packages
	@rm -rf build/packages/_CPack_Packages
	@ls build/packages/*.deb build/packages/*.ddeb

# The speed goals, each line with its goal; not part of `make test`. First the engine's own
# (Google Benchmark), then the real window against a bare SDL2 window (on an Xvfb of its own
# where DISPLAY is unset). BENCH_ROUNDS sets the window bench's rounds.
BENCH_ROUNDS ?= 5
bench: build
	@scripts/setup.sh bench
	./build/bench/dolve_bench
	./build/bench/dolve_window_bench --rounds $(BENCH_ROUNDS)

# Runs the whole suite twice: a normal build, then one with AddressSanitizer and
# UndefinedBehaviorSanitizer. Needs no display and no sound card.
test: build build-asan
	ctest --preset default -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# The long random-touch soak, for before a release: a million touches over every scene on each
# platform (the short one is part of make test). SOAK_TOUCHES and SOAK_SEED change it.
SOAK_TOUCHES ?= 1000000
SOAK_SEED ?= 1
soak: build
	cmake --build --preset default --target dolve_soak
	./build/tests/soak/dolve_soak --touches $(SOAK_TOUCHES) --seed $(SOAK_SEED)

# Fuzzes the records loader and the script reader with libFuzzer for FUZZ_SECONDS each; needs
# Debian's clang, which only this target installs.
FUZZ_SECONDS ?= 60
fuzz:
	@scripts/setup.sh fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(BUILD_JOBS)
	fuzz/run.sh $(FUZZ_SECONDS)

# Debian's emcc runs its JavaScript tools with the machine's node, which must find Debian's modules.
WEB_ENV = NODE_PATH=/usr/share/nodejs
HOST ?= 127.0.0.1
PORT ?= 8000

web-setup:
	@scripts/setup.sh web

# The native build makes the pictures, sounds and fonts; the page uses the same files.
web-assets: setup
	cmake --preset default
	cmake --build --preset default -j $(BUILD_JOBS) --target dolve_assets dolve_fonts

# build-web/: index.html, app.js, app.wasm, the manifest and the assets (CMake's own files go
# to build-emscripten/).
web: web-setup web-assets
	$(WEB_ENV) emcmake cmake -S . -B build-emscripten -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
	$(WEB_ENV) cmake --build build-emscripten -j $(BUILD_JOBS)
	@echo "web: the page is in build-web/; make serve to play it"

# Serves build-web/ on $(HOST):$(PORT); HOST=0.0.0.0 lets phones on the same network in.
serve: web
	@python3 scripts/serve.py --dir build-web --host $(HOST) --port $(PORT)

# The native storage tests the page's files must pass too: all but two writers at once (the
# page has one thread) and the folder's lock (the page holds a Web Lock instead).
WEB_STORAGE_TESTS = -StorageTest.TwoWritersSavingTheSameFileAtOnceNeitherFailNorTearIt:FolderLock.*

# build-web-dist/: the page as a folder any static host serves, with the screenshots the
# metainfo points to and every file's cache policy (_headers, nginx.conf); README says how.
web-dist: web
	@cmake --build --preset default -j $(JOBS) --target dolve_desktop_files
	python3 scripts/web_dist.py --site build-web --screenshots build/screenshots --out build-web-dist

# Runs the native storage tests on the page's file system (under node); plays a moves round by
# touches in headless Chromium and checks it against the native game; then the page as a phone
# meets it: loading screen, compression, offline, first touch's sound,
# Back, keys, landscape; then make web-dist's folder served by nginx with its own nginx.conf.
web-test: build
	@scripts/setup.sh web-test
	@$(MAKE) --no-print-directory web
	$(WEB_ENV) cmake --build build-emscripten -j $(BUILD_JOBS) --target dolve_web_storage_tests
	node build-emscripten/tests/storage_tests.js --gtest_filter=$(WEB_STORAGE_TESTS)
	python3 tests/web/web_test.py --site build-web --dolve build/dolve --out build-web-test
	python3 tests/web/page_test.py --site build-web --dolve build/dolve
	@$(MAKE) --no-print-directory web-dist
	python3 tests/web/dist_test.py --dist build-web-dist --metainfo build/dist/game.dolve.Dolve.metainfo.xml

# Screenshots of every screen of the page at the common screen shapes in
# build-web-test/screens/SHAPE/, to look at (SHAPES=390x844,1280x800 picks some).
web-screens: web
	@scripts/setup.sh web-test
	python3 tests/web/screens.py --site build-web --out build-web-test/screens --shapes "$(SHAPES)"

# The page's start-up against the smallest page with the same flags, at three network speeds in
# headless Chromium, and the bytes of a first visit and of an update, each figure with its goal,
# met or missed (nothing fails). Debian's python3, which has brotli for the yardstick's copies.
web-measure: web
	@scripts/setup.sh web-test
	python3 tests/web/web_test.py --site build-web --measure
	/usr/bin/python3 tests/web/measure.py --site build-web --baseline build-emscripten/baseline

# The game's server: PostgreSQL (a private cluster in server/data/postgres, loopback only) and
# Parse Server on 127.0.0.1; prints the address to give the game (--services-url) and stops
# both on Ctrl+C. Parse Server keeps its port from one start to the next (PORT=N picks one).
server-setup:
	@scripts/setup.sh server

server: server-setup
	@DOLVE_SERVER_PORT=$(if $(filter command line environment,$(origin PORT)),$(PORT)) python3 server/cluster.py

# Starts both servers on loopback in a temporary folder, plays headless games and the web page
# (headless Chromium) against them and tries the attacks; stops everything it started, on every
# exit.
server-test: build server-setup
	@scripts/setup.sh web-test
	@$(MAKE) --no-print-directory web
	python3 tests/server/server_test.py --dolve build/dolve --site build-web --record-edit build/tests/server/record_edit --fourth-mode build/dolve-fourth-mode
	python3 tests/server/units_test.py --dolve build/dolve --build build

# 1,000 simulated players against one Parse Server and one PostgreSQL; prints the figures and
# checks every rank against the table. Not part of make test or CI: it takes minutes.
server-load: build server-setup
	python3 tests/server/load_test.py --dolve build/dolve --record-edit build/tests/server/record_edit

clean:
	rm -rf build build-asan build-fuzz build-emscripten build-web build-web-dist build-web-test
