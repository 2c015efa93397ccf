# VARNEL: make run | make test | make bench | make bench-server
BUILD_DIR ?= build
JOBS ?= 2
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps configure build run test bench bench-server clean

deps:
	@./scripts/install-deps.sh

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null; fi

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target VARNEL app
	@$(BUILD_DIR)/bin/VARNEL

test: build
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 300

bench: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target varnel_benchmarks
	@for b in $(BUILD_DIR)/bin/bench_*; do echo "== $$(basename $$b)"; QT_QPA_PLATFORM=offscreen $$b; done

# Load figures of varnel-server (about 5 minutes with the default 60 s per configuration).
LOAD_SECONDS ?= 60
bench-server: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target varnel-server varnel-server-load
	@bench/server_load/run.sh $(BUILD_DIR) $(LOAD_SECONDS)

clean:
	rm -rf $(BUILD_DIR)
