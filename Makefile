# The two set-up commands are `make run` and `make test`; both install what is missing first.
JOBS ?= $(shell nproc)
# `make install` puts the game where the desktop finds it; PREFIX=/usr/local for every user.
PREFIX ?= $(HOME)/.local

.PHONY: all deps configure build run test test-asan bench install clean

all: build

deps:
	@scripts/install-deps.sh

build/build.ninja: CMakeLists.txt CMakePresets.json
	cmake --preset default

configure: deps build/build.ninja

build: configure
	cmake --build build -j $(JOBS)

run: build
	@scripts/run.sh

test: build
	ctest --test-dir build --output-on-failure -j $(JOBS)

test-asan: deps
	cmake --preset asan
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

install: build
	cmake --install build --prefix "$(PREFIX)"

bench: build
	@scripts/bench.sh

# libFuzzer on the scene loader and the script parser, FUZZ_SECONDS (default 60) each; clang
# builds them in build-fuzz/. Not part of `make test` or CI.
fuzz:
	@scripts/install-deps.sh fuzz
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DPT_FUZZ=ON -DPT_BENCH=OFF
	cmake --build build-fuzz -j $(JOBS) --target fuzz_scene_loader fuzz_script_parser
	@scripts/fuzz.sh build-fuzz

clean:
	rm -rf build build-asan build-fuzz
