# The two commands a newcomer needs: `make play` and `make test`.
# Both install what is missing first (scripts/setup.sh), then build with CMake.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: play test setup build build-asan clean

setup:
	@scripts/setup.sh

build: setup
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

build-asan: setup
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)

play: build
	./build/dolve $(ARGS)

# Runs the whole suite twice: a normal build, then one with AddressSanitizer and
# UndefinedBehaviorSanitizer. Needs no display and no sound card.
test: build build-asan
	ctest --preset default -j $(JOBS)
	ctest --preset asan -j $(JOBS)

clean:
	rm -rf build build-asan
