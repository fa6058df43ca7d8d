# make        build build/fyro against Qt 5; make QT=6 builds build-qt6/fyro against Qt 6
# make run    install what is missing, build, start Fyro (a demo on a virtual display when there is none)
# make check  build, then the unit suites only (no display, well under a minute) and the layer rules
# make test   install what is missing, build both, run every test on both
# make bench  run the benchmarks and write bench/results/
# make deb    build/fyro_<version>_amd64.deb
QT ?= 5
ifeq ($(QT),6)
BUILD ?= build-qt6
else
BUILD ?= build
endif
JOBS ?= $(shell nproc)
WERROR := $(if $(CI),ON,OFF)
CMAKE_FLAGS := -DFYRO_WERROR=$(WERROR) -DFYRO_QT=$(QT)

.PHONY: all build deps deps-run run check test test-main test-cross test-package test-tsan test-asan bench deb \
	install format clean

all: build

build:
	$(if $(filter 6,$(QT)),scripts/install-deps.sh qt6)
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

deps:
	scripts/install-deps.sh test

deps-run:
	scripts/install-deps.sh run

run: deps-run
	$(MAKE) build
	scripts/run.sh $(BUILD)

# The edit-build-test loop: ctest -L picks suites by label (unit, x11, wayland, windows, package, slow).
check: build
	scripts/check-layers.sh
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L unit

# Every suite on both builds; the sanitizer runs stay on Qt 5.
test: deps
	$(MAKE) QT=5 build
	$(MAKE) QT=6 build
	$(MAKE) QT=5 test-main
	$(MAKE) QT=6 test-main
	$(MAKE) test-cross
	$(MAKE) test-package
	$(MAKE) test-tsan test-asan

# Each build reads the settings file the other wrote.
test-cross:
	tests/ini_cross.sh build/fyro build-qt6/fyro

# The package as a user installs it: lintian, install, start, remove.
test-package: deb
	cd build && ctest --output-on-failure -L package

deb:
	scripts/install-deps.sh build
	cmake -S . -B build $(CMAKE_FLAGS) -DFYRO_QT=5 >/dev/null
	cmake --build build -j $(JOBS)
	cd build && cpack -G DEB

test-main:
	scripts/check-format.sh
	scripts/check-layers.sh
	cd $(BUILD) && ctest --output-on-failure -j 1 -LE package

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
	rm -rf build build-tsan build-asan build-qt6
