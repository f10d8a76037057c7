# The two commands of the README: `make run` and `make test`. Both install what they need first.
JOBS ?= 2
TEST_DIR := build/test
RELEASE_DIR := build/release
BENCH_DIR := build/bench
FUZZ_DIR := build/fuzz

.PHONY: all deps run test build-test build-release deb bench fuzz format format-check clean

all: build-release

deps:
	@scripts/install-deps.sh

build-release: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKK_BUILD_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# The Debian package of the Release build: build/release/klangkiste_<version>_<arch>.deb (packaging/README.md).
deb: build-release
	cd $(RELEASE_DIR) && cpack -G DEB

run: build-release
	$(RELEASE_DIR)/src/gui/klangkiste $(ARGS)

# Core tests run with AddressSanitizer and UndefinedBehaviorSanitizer; the GUI tests headless.
build-test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DKK_SANITIZE=ON
	cmake --build $(TEST_DIR) -j $(JOBS)

test: format-check build-test
	scripts/run-tests.sh $(TEST_DIR)

bench: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKK_BUILD_BENCH=ON -DKK_BUILD_GUI=OFF -DKK_BUILD_TESTS=OFF
	cmake --build $(BENCH_DIR) -j $(JOBS)

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DKK_FUZZ=ON -DKK_BUILD_GUI=OFF -DKK_BUILD_TESTS=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS)

format:
	find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) | xargs clang-format -i

# The tree stays as clang-format leaves it (.clang-format); `make format` mends what this finds.
format-check: deps
	find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) | xargs clang-format --dry-run --Werror

clean:
	rm -rf build
