# The two everyday commands: `make run` and `make test`.
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=

.PHONY: all deps configure build test test-asan test-tsan fuzz-build fuzz fuzz-ci run bench clean install uninstall \
	package package-check package-check-debian screenshots

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j2

# Every test built with AddressSanitizer and UndefinedBehaviorSanitizer, in its own folder.
test-asan: deps
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELLION_SANITIZE=ON >/dev/null
	@cmake --build build-asan
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --test-dir build-asan --output-on-failure -j2

# The engine's tests and the program's end-to-end tests built with ThreadSanitizer.
test-tsan: deps
	@cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELLION_TSAN=ON >/dev/null
	@cmake --build build-tsan --target test_engine test_e2e trellion
	@cd build-tsan/tests && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ./test_engine && \
		TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ./test_e2e

# libFuzzer targets (clang); `make fuzz` runs each for FUZZ_SECONDS, `make fuzz-ci` for 30 s.
FUZZ_SECONDS ?= 600
fuzz-build:
	@scripts/install-deps.sh fuzz
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DTRELLION_FUZZ=ON >/dev/null
	@cmake --build build-fuzz --target fuzz_sort_keys fuzz_pattern fuzz_format fuzz_lines fuzz_script \
		fuzz_command_line fuzz_file_mask fuzz_pattern_diff fuzz_utf16

fuzz: fuzz-build
	@FUZZ_BUILD=build-fuzz FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/fuzz.sh

fuzz-ci: fuzz-build
	@FUZZ_BUILD=build-fuzz FUZZ_SECONDS=30 scripts/fuzz.sh

# The example job: contacts sorted by city and name, reshaped; the output lands in $(BUILD)/examples.
run: build
	@$(BUILD)/trellion --script examples/contacts.tsc --files examples/contacts.csv \
		--output $(BUILD)/examples --overwrite
	@cat $(BUILD)/examples/contacts.csv

# Release trellion against GNU sort on generated data; see bench/run.sh for BENCH_ONLY, BENCH_REPS...
bench: deps
	@cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build-release --target trellion trellion-gen
	@bench/run.sh

# Installation below PREFIX (DESTDIR stages it elsewhere); `make uninstall` removes what the last
# `make install` from this build put there. Both need write access to PREFIX (sudo for /usr/local).
PREFIX ?= /usr/local
install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip
	@cp $(BUILD)/install_manifest.txt $(BUILD)/installed-files.txt

uninstall:
	@test -f $(BUILD)/installed-files.txt || { echo "uninstall: no 'make install' from $(BUILD)" >&2; exit 1; }
	@xargs -d '\n' rm -f < $(BUILD)/installed-files.txt
	@sed -n 's|/doc/trellion/.*|/doc/trellion|p' $(BUILD)/installed-files.txt | sort -u | \
		while read -r dir; do rmdir "$$dir/examples" "$$dir" 2>/dev/null || true; done
	@rm $(BUILD)/installed-files.txt

# The Debian package, $(BUILD)/trellion_<version>_<arch>.deb; package-check runs lintian on it (when
# lintian is installed), then installs it for real (root), runs it and removes it again.
package: build
	@cd $(BUILD) && cpack -G DEB >/dev/null && ls "$$PWD"/trellion_*.deb

package-check: package
	@tests/package/deb_install_check.sh $(BUILD)

# The same on a bare Debian 12 bootstrapped for the purpose (root, the Debian archive, a few minutes).
package-check-debian: package
	@tests/package/deb_clean_debian_check.sh $(BUILD)

# Pictures of the wizard's pages and dialogs for the README, taken under a private X server.
screenshots: build
	@scripts/install-deps.sh screenshots
	@scripts/screenshots.sh $(BUILD) docs

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz
