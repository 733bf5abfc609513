# Thin wrapper over CMake: `make example` builds the tool alone and runs it on the shipped example,
# `make test` builds the tool and the tests and runs every test, `make install` installs the tool, its
# manual page, the analysis commands and the workflow under PREFIX, `make package` builds a Debian
# package of the same, `make bench` runs the benchmark (`make bench BENCH_FLAGS=--large` adds the large
# sizes).
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
BENCH_FLAGS ?=

.PHONY: all build tool example test install package bench clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# The tool and the association engine, which need no test framework.
tool:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target trivexa trivexa-assoc

example: tool
	mkdir -p examples/out
	$(BUILD)/trivexa -i examples/trios.bed -o examples/out/trios_pc3 -pc3 -info-fama examples/out/trios_pc3.info

# A build without GoogleTest has no tests; ctest then fails instead of passing with none.
test: build
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

# DESTDIR, when set, is put in front of PREFIX, as packaging tools expect.
install: tool
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The package installs under /usr; dpkg-shlibdeps (Debian: dpkg-dev) finds its library dependencies.
package: tool
	cd $(BUILD) && cpack -G DEB

bench:
	bash bench/run_benchmark.sh $(BENCH_FLAGS)

clean:
	rm -rf $(BUILD)
