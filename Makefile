# make        build build/fyro
# make run    install what is missing, build, start Fyro (a demo on a virtual display when there is none)
# make test   install what is missing, build, run every test
# make bench  run the benchmarks and write bench/results/
BUILD ?= build
JOBS ?= $(shell nproc)
WERROR := $(if $(CI),ON,OFF)
CMAKE_FLAGS := -DFYRO_WERROR=$(WERROR)

.PHONY: all build deps deps-run run test test-main test-tsan test-asan bench install format clean

all: build

build:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

deps:
	scripts/install-deps.sh test

deps-run:
	scripts/install-deps.sh run

run: deps-run
	$(MAKE) build
	scripts/run.sh $(BUILD)

test: deps
	$(MAKE) build
	$(MAKE) test-main test-tsan test-asan

test-main:
	scripts/check-format.sh
	cd $(BUILD) && ctest --output-on-failure -j 1

# The serial tests again under ThreadSanitizer, the delivery tests under AddressSanitizer.
test-tsan:
	cmake -S . -B $(BUILD)-tsan $(CMAKE_FLAGS) -DFYRO_SANITIZE=thread -DFYRO_BENCH=OFF >/dev/null
	cmake --build $(BUILD)-tsan -j $(JOBS) --target tst_serial tst_framer
	cd $(BUILD)-tsan && TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/tests/tsan.supp" \
		ctest --output-on-failure -R '^(serial|framer)$$'

test-asan:
	cmake -S . -B $(BUILD)-asan $(CMAKE_FLAGS) -DFYRO_SANITIZE=address -DFYRO_BENCH=OFF >/dev/null
	cmake --build $(BUILD)-asan -j $(JOBS) --target tst_delivery tst_framer tst_soak tst_ini
	cd $(BUILD)-asan && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$(CURDIR)/tests/lsan.supp" \
		ctest --output-on-failure -R '^(delivery|framer|soak|ini)$$'

bench: deps
	$(MAKE) build
	bench/run.sh $(BUILD)

install: build
	cmake --install $(BUILD) --prefix $(or $(PREFIX),/usr/local)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(BUILD)-tsan $(BUILD)-asan
