# VARNEL: make run | make test | make asan | make bench | make bench-startup | make screenshots | make bench-server | make sync-server
BUILD_DIR ?= build
JOBS ?= 2
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps configure build run test asan bench bench-startup bench-server fuzz screenshots sync-server clean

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

# The tests built with AddressSanitizer and UndefinedBehaviorSanitizer, run through CTest
# (the sanitizers' settings and leak suppressions come with each test, see tests/sanitizers/).
ASAN_DIR ?= build-asan
asan: deps
	@if [ ! -f $(ASAN_DIR)/build.ninja ]; then cmake -S . -B $(ASAN_DIR) -G Ninja $(CMAKE_FLAGS) -DVARNEL_SANITIZE=ON >/dev/null; fi
	@cmake --build $(ASAN_DIR) -j $(JOBS)
	@cd $(ASAN_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 900

bench: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target varnel_benchmarks
	@for b in $(BUILD_DIR)/bin/bench_*; do echo "== $$(basename $$b)"; QT_QPA_PLATFORM=offscreen $$b; done

# Start-up as a person sees it: exec to the first frame with content under a virtual X server,
# with a session bus whose portal runs, one whose portal starts with the program, and none.
STARTUP_REPS ?= 7
bench-startup: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target VARNEL app
	@bench/startup/run.sh $(BUILD_DIR) $(STARTUP_REPS) $(STARTUP_TRACE)

# Load figures of varnel-server (about 5 minutes with the default 60 s per configuration).
LOAD_SECONDS ?= 60
bench-server: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target varnel-server varnel-server-load
	@bench/server_load/run.sh $(BUILD_DIR) $(LOAD_SECONDS)

# Fuzz targets of the readers (clang, libFuzzer, ASan, UBSan), each run for FUZZ_SECONDS.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz: deps
	@./scripts/install-fuzz-deps.sh
	@if [ ! -f $(FUZZ_DIR)/build.ninja ]; then cmake -S fuzz -B $(FUZZ_DIR) -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null; fi
	@cmake --build $(FUZZ_DIR) -j $(JOBS)
	@set -e; for t in $(FUZZ_DIR)/fuzz_*; do \
	  [ -f $$t ] && [ -x $$t ] || continue; \
	  name=$$(basename $$t); mkdir -p $(FUZZ_DIR)/corpus/$$name; \
	  echo "== $$name ($(FUZZ_SECONDS) s)"; \
	  $$t -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix=$(FUZZ_DIR)/$$name- \
	    $(FUZZ_DIR)/corpus/$$name $$( [ -d fuzz/seeds/$$name ] && echo fuzz/seeds/$$name ) 2>&1 | grep -E "^(stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)" || true; \
	  if ls $(FUZZ_DIR)/$$name-crash-* >/dev/null 2>&1; then echo "$$name found a crash"; exit 1; fi; \
	done

screenshots: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target varnel-screenshots
	@QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/bin/varnel-screenshots docs/screenshots

# The sync test server on 127.0.0.1, for trying a server notebook by hand (Ctrl-C ends it).
# From a terminal it runs as is; otherwise a pipe that never closes keeps it serving.
SYNC_PORT ?= 8080
SYNC_KEY ?= secret
sync-server: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target varnel-sync-server
	@echo "Server URL http://127.0.0.1:$(SYNC_PORT), access key $(SYNC_KEY), pages in $(BUILD_DIR)/sync-test-pages.db"
	@if [ -t 0 ]; then \
	  $(BUILD_DIR)/bin/varnel-sync-server --port $(SYNC_PORT) --api-key $(SYNC_KEY) --db $(BUILD_DIR)/sync-test-pages.db; \
	else \
	  sleep infinity | $(BUILD_DIR)/bin/varnel-sync-server --port $(SYNC_PORT) --api-key $(SYNC_KEY) --db $(BUILD_DIR)/sync-test-pages.db; \
	fi

clean:
	rm -rf $(BUILD_DIR)
