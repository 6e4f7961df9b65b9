# The two commands a newcomer needs: `make run` and `make test`. Both install
# what is missing first (scripts/setup), then configure and build.
JOBS ?= $(shell nproc)
PRESET ?= release
BUILD := build/$(PRESET)

.PHONY: all setup configure build run test unit gui fuzz-build fuzz bench clean

all: build

setup:
	@bash scripts/setup

configure: setup
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

# Only what running needs: the application (its web-process extension comes
# with it; the editor bundle is served from editor/ as it is). FILE= is one
# name taken whole (spaces and all); ARGS= is split by the shell as written.
run: configure
	@cmake --build --preset $(PRESET) -j $(JOBS) --target zorla
	@if [ -x $(BUILD)/platform/zorla ]; then \
	  ZORLA_EDITOR_DIR=$(CURDIR)/editor exec $(BUILD)/platform/zorla $(ARGS) $(if $(FILE),'$(subst ','\'',$(FILE))'); \
	else \
	  echo "The Zorla application is not built yet: it arrives with the application shell."; \
	fi

fuzz-build: setup
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)

# Unit tests run in parallel; GUI tests share the loopback port and take a
# resource lock, so ctest runs them one after another.
test: build fuzz-build
	@ctest --preset $(PRESET) -j $(JOBS)
	@ctest --preset fuzz -j $(JOBS)

unit: build
	@ctest --preset $(PRESET) -j $(JOBS) -L unit

gui: build
	@ctest --preset $(PRESET) -L gui

# Each fuzz target for FUZZ_SECONDS (default 60), or only those named in
# FUZZ_TARGETS (`make fuzz FUZZ_TARGETS=ProjectFuzz`).
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
fuzz: fuzz-build
	@bash scripts/fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

bench: build
	@bash scripts/bench

clean:
	rm -rf build
