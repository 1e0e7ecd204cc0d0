# The two everyday commands: `make run` and `make test`.
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=

.PHONY: all deps configure build test run bench clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j2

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

clean:
	rm -rf $(BUILD)
