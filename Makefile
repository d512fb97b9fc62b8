# make run   - install what is missing, build (Release), run the demo game
# make test  - install what is missing, build with ASan + UBSan, run every test and
#              every benchmark once in smoke mode
# make bench - Release build of the benchmarks, run them all, fail at the end if one failed
# make tsan  - ThreadSanitizer build, run every test
# make fuzz  - clang libFuzzer build (build/fuzz), runs each fuzz target FUZZ_SECONDS seconds
# make format - apply .clang-format to every tracked C++ file

JOBS      ?= $(shell nproc)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
CMAKE     := cmake $(GENERATOR) -S .
RUN_PROGRAM = build/release/game/vorn-game

FUZZ_SECONDS  ?= 60
FUZZ_PARALLEL ?= 1
FUZZ_TARGETS  ?=

# What the benchmarks compare against besides libcurl, which the game has:
# other image loaders and SDL_mixer. The game itself needs none of them.
BENCH_PACKAGES := libsdl2-image-dev libstb-dev libsdl2-mixer-dev
# What make bench alone needs besides: an X server of its own, on which the
# present benchmark measures the window's present against a bare SDL
# program. make test goes without it (and without openbox), as CI does: there
# that benchmark's smoke run and the tests on an X server (or under a window
# manager) say they skipped.
BENCH_RUN_PACKAGES := xvfb

.PHONY: deps bench-deps bench-run-deps run release test asan bench tsan fuzz format clean

deps:
	@./tools/install-deps.sh

bench-deps:
	@./tools/install-deps.sh $(BENCH_PACKAGES)

bench-run-deps:
	@./tools/install-deps.sh $(BENCH_PACKAGES) $(BENCH_RUN_PACKAGES)

release: deps
	$(CMAKE) -B build/release -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=OFF
	cmake --build build/release -j $(JOBS)

run: release
	cd demo && ../$(RUN_PROGRAM)

asan: bench-deps
	$(CMAKE) -B build/asan -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON -DVORN_BENCH=ON
	cmake --build build/asan -j $(JOBS)

test: asan
	cd build/asan && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 300

bench: bench-run-deps
	$(CMAKE) -B build/bench -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=OFF -DVORN_BENCH=ON
	cmake --build build/bench -j $(JOBS)
	@failed=""; for b in build/bench/bench/bench_*; do echo "== $$b"; $$b || failed="$$failed $${b##*/}"; done; \
	  if [ -n "$$failed" ]; then echo "Failed:$$failed"; exit 1; fi

tsan: deps
	$(CMAKE) -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DVORN_TSAN=ON
	cmake --build build/tsan -j $(JOBS)
	cd build/tsan && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ctest --output-on-failure -j $(JOBS) --timeout 300

fuzz:
	@./tools/install-deps.sh clang libclang-rt-dev
	$(CMAKE) -B build/fuzz -DCMAKE_BUILD_TYPE=Debug -DVORN_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build build/fuzz -j $(JOBS) --target fuzz_all
	FUZZ_PARALLEL=$(FUZZ_PARALLEL) ./tests/fuzz/run-fuzzers.sh build/fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

format:
	@./tools/install-deps.sh clang-format
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf build
