# make run  — builds and starts the emulator in run/ (shipped files it lacks copied from share/filesystem/)
# make test — checks the format of changed files, builds everything and runs every test, also under ASan+UBSan
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DTAVROLIN_WERROR=ON
endif

.PHONY: all deps configure build run format-check test unit-test asan-test fuzz-test bench clean

all: build

deps:
	@bash scripts/install-deps.sh

# Configured once; the build itself re-runs CMake when a CMakeLists.txt or
# the list of sources changes. Flags given on the command line reconfigure.
configure: deps
	@if [ ! -f $(BUILD)/CMakeCache.txt ] || [ -n "$(strip $(CMAKE_FLAGS))" ]; then \
	  cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null; fi

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Builds only the emulator and says nothing when nothing changed.
run: configure
	@set -o pipefail; $(MAKE) -s --no-print-directory -C $(BUILD) -j $(JOBS) tavrolin-emu | \
	  { grep -v 'Built target' || true; }
	@bash scripts/prepare-run-dir.sh run
	@cd run && ../$(BUILD)/tavrolin-emu

unit-test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

asan-test: deps
	@cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS) -DTAVROLIN_SANITIZE=ON -DTAVROLIN_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j $(JOBS) -E '^e2e\.'

fuzz-test: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DTAVROLIN_FUZZ=ON -DTAVROLIN_GUI=OFF -DTAVROLIN_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	@bash scripts/run-fuzzers.sh $(FUZZ_BUILD)

# The format of the files changed on this branch, checked first: it is quick.
format-check: deps
	@bash scripts/check-format.sh

test: format-check unit-test asan-test fuzz-test

bench: build
	@bash scripts/run-bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
