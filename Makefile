# Thin wrapper over CMake: `make example` builds and runs the tool on the shipped example,
# `make test` builds and runs every test, `make bench` runs the benchmark (`make bench BENCH_FLAGS=--large`
# adds the large sizes).
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
BENCH_FLAGS ?=

.PHONY: all build example test bench clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

example: build
	mkdir -p examples/out
	$(BUILD)/trivexa -i examples/trios.bed -o examples/out/trios_pc3 -pc3 -info-fama examples/out/trios_pc3.info

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench:
	bash bench/run_benchmark.sh $(BENCH_FLAGS)

clean:
	rm -rf $(BUILD)
