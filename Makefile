# make run   installs what is missing, builds and starts the player
# make test  installs what is missing, builds and runs every test through ctest
# make bench builds and runs the benchmarks
# make demo  starts a local demo panel and the player signed in to it

BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Tests that draw need a display; without one they run on a virtual X server.
XRUN := $(if $(DISPLAY),,xvfb-run -a -s "-screen 0 1280x720x24")

.PHONY: deps configure build run test bench demo clean

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja: CMakeLists.txt
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) \
	  $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache) >/dev/null

configure: deps $(BUILD)/build.ninja

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/src/tarnovelle-player

test: build
	cd $(BUILD) && $(XRUN) ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $(XRUN) $$b || exit 1; done

demo: build
	$(XRUN) bash scripts/demo.sh $(BUILD)

clean:
	rm -rf $(BUILD)
