# Thin wrappers over the CMake presets. Both targets install what is
# missing first (as root, from Debian's archive).
.PHONY: demo test deps clean

deps:
	bash scripts/install-deps.sh

# Builds the plug-in and the command-line host and runs the bundled example.
demo: deps
	cmake --preset release
	cmake --build --preset release
	./build/release/host/qz-host

# Builds and runs the whole test suite.
test: deps
	cmake --preset default
	cmake --build --preset default
	ctest --preset default

clean:
	rm -rf build
