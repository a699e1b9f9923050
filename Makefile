# The two commands of the README, and the benchmarks.
#   make run     set up, build and start the trainer
#   make test    set up, build and run every test, also under AddressSanitizer and UBSan
#   make bench   build in Release and run the benchmarks
#   make check   the inner loop: the plain build and every test but those labelled slow
#   make format  clang-format every C++ source in place
#   make web     build the trainer's web page into build/web/
#   make package build in Release and make the Debian package build/package/kerbwise_*.deb

JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Builds with Ninja where it is installed. A build folder keeps the generator it was first
# configured with, since CMake cannot change it there: `make clean` to start afresh with Ninja.
generator = $(or $(shell sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' $(1)/CMakeCache.txt 2>/dev/null),$(if $(shell command -v ninja),Ninja,Unix Makefiles))
configure = cmake -G "$(call generator,$(1))" -S . -B $(1)

.PHONY: run test check format bench setup-run setup-test clean web setup-web

setup-run:
	@scripts/setup.sh run

setup-test:
	@scripts/setup.sh test

run: setup-run
	@$(call configure,build/release) -DCMAKE_BUILD_TYPE=Release -DKERBWISE_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/release -j $(JOBS)
	@./build/release/kerbwise

test: setup-test
	$(call configure,build/tests) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKERBWISE_WERROR=ON $(CMAKE_FLAGS)
	cmake --build build/tests -j $(JOBS)
	$(call configure,build/sanitize) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKERBWISE_WERROR=ON -DKERBWISE_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build build/sanitize -j $(JOBS)
	ctest --test-dir build/sanitize --output-on-failure -j $(JOBS)
	ctest --test-dir build/tests --output-on-failure -j $(JOBS)

# Configured once: the build itself configures again when a CMakeLists.txt has changed.
check: setup-test
	@[ -f build/tests/CMakeCache.txt ] && [ -z "$(CMAKE_FLAGS)" ] || \
	  $(call configure,build/tests) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKERBWISE_WERROR=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/tests -j $(JOBS)
	@ctest --test-dir build/tests --output-on-failure -j $(JOBS) -LE slow

format:
	@scripts/check_format.sh --fix

bench: setup-test
	$(call configure,build/bench) -DCMAKE_BUILD_TYPE=Release -DKERBWISE_BENCH=ON -DKERBWISE_TESTS=OFF
	cmake --build build/bench -j $(JOBS) --target kerbwise_bench
	./build/bench/bench/kerbwise_bench

setup-web:
	@scripts/setup.sh web

web: setup-web
	hosts/web/build_site.sh build $(JOBS)

.PHONY: package setup-package

setup-package:
	@scripts/setup.sh package

# With Debian's hardening flags, as a package built by Debian's own tools would have them.
package: setup-package
	$(call configure,build/package) -DCMAKE_BUILD_TYPE=Release -DKERBWISE_TESTS=OFF \
	  -DCMAKE_CXX_FLAGS="$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS) $$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)" $(CMAKE_FLAGS)
	cmake --build build/package -j $(JOBS)
	cd build/package && cpack
	@ls build/package/kerbwise_*.deb

clean:
	rm -rf build
