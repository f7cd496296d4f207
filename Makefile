# Thin wrappers over the CMake presets. Every target installs what is
# missing first (as root, from Debian's archive).
PACKAGES ?= build/packages

.PHONY: docs/images/transfer_switch.svg package dist demo test test-under-load test-target-system count-target-system deps-target test-release test-mipsel test-asan test-tsan test-clang test-oldsdk test-nextsdk test-oldsdk-mipsel test-oldsdk-mipsel-oldabi test-sdk mipsel-sysroot oldsdk-root nextsdk-root oldsdk-mipsel-sdk oldsdk-mipsel-oldabi-sdk fuzz-ci bench deps deps-mipsel clean

JOBS ?= $(shell nproc)

deps:
	bash scripts/install-deps.sh

deps-mipsel: deps
	bash scripts/install-mipsel-deps.sh

# Builds the plug-in and the command-line host and runs the bundled example.
demo: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target qz-host
	./build/release/host/qz-host

# The README's timeline picture: the transfer-switch example with its
# one-round blink, one second between rounds, drawn by qz-host from the run's
# events and the plug-in's lines.
docs/images/transfer_switch.svg: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target qz-host
	cd examples/ac_pdu && $(CURDIR)/build/release/host/qz-host transfer_switch.json \
		--scenario blink.txt --period 1 --json 2>&1 | \
		$(CURDIR)/build/release/host/qz-host timeline --out $(CURDIR)/$@

# Builds and runs the whole test suite: natively, then for the target
# (MIPS32 little-endian) under qemu.
test: deps-mipsel
	cmake --preset default
	cmake --build --preset default -j $(JOBS)
	ctest --preset default -j $(JOBS)
	$(MAKE) --no-print-directory test-mipsel

# The native and the mipsel suite, 10 times in a row each, at one test per
# core while stress-ng keeps every core busy; none may fail. Too long for a
# CI step. LOAD_ROUNDS sets the count, LOAD_PRESETS the suites, LOAD_TESTS a
# ctest -R pattern for a part of them.
LOAD_ROUNDS ?= 10
LOAD_PRESETS ?= default mipsel
test-under-load: deps-mipsel
	bash scripts/install-deps.sh stress-ng
	for preset in $(LOAD_PRESETS); do \
		cmake --preset $$preset && cmake --build --preset $$preset -j $(JOBS) || exit 1; \
	done
	LOAD_PRESETS="$(LOAD_PRESETS)" bash scripts/test-under-load.sh $(LOAD_ROUNDS) \
		$(if $(LOAD_TESTS),-R '$(LOAD_TESTS)')

test-release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	ctest --preset release -j $(JOBS)

test-mipsel: deps-mipsel
	cmake --preset mipsel
	cmake --build --preset mipsel -j $(JOBS)
	ctest --preset mipsel -j $(JOBS)

test-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

test-tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

# The native suite built with clang 14.
test-clang: deps
	cmake --preset clang
	cmake --build --preset clang -j $(JOBS)
	ctest --preset clang -j $(JOBS)

# The mipsel suite built against a sysroot of unpacked mipsel packages
# (made once under build/), as against a vendor SDK, and run on that
# sysroot's libraries alone (as root: scripts/sysroot-run): QZ_SDK_SYSROOT
# names it, QZ_SDK_NAME the build folder build/sdk-$(SDK_NAME).
MIPSEL_SYSROOT ?= $(CURDIR)/build/mipsel-sysroot
SDK_NAME ?= debian12
SDK_ENV = QZ_SDK_NAME=$(SDK_NAME) QZ_SDK_SYSROOT=$(MIPSEL_SYSROOT)
mipsel-sysroot: deps-mipsel
	bash scripts/make-mipsel-sysroot.sh $(MIPSEL_SYSROOT)

test-sdk: mipsel-sysroot
	$(SDK_ENV) cmake --preset sdk
	$(SDK_ENV) cmake --build --preset sdk -j $(JOBS)
	$(SDK_ENV) ctest --preset sdk -j $(JOBS)

# The native suite built and run inside a Debian 11 root (GCC 10, jsoncpp
# 1.9.4, yaml-cpp 0.6, Boost 1.74, GoogleTest 1.10), made once under build/.
oldsdk-root: deps
	bash scripts/make-oldsdk-root.sh

# The root has no git: the build takes the checkout's version from a file
# (scripts/oldsdk-run.sh writes it), and names the same commit.
test-oldsdk: oldsdk-root
	bash scripts/oldsdk-run.sh sh -c 'cmake --preset oldsdk && \
		cmake --build --preset oldsdk -j $(JOBS) && ctest --preset oldsdk -j $(JOBS)'
	bash tests/package/oldsdk_names_this_commit.sh

# The native suite built and run inside the next generation's Debian 13 root
# (scripts/roots/nextsdk names its libraries), made once under build/.
nextsdk-root: deps
	bash scripts/make-root.sh nextsdk

test-nextsdk: nextsdk-root
	bash scripts/root-run.sh nextsdk sh -c 'cmake --preset nextsdk && \
		cmake --build --preset nextsdk -j $(JOBS) && ctest --preset nextsdk -j $(JOBS)'

# The mipsel suite built with a previous-generation SDK (GCC 10, glibc 2.31,
# made once under build/ from Debian 11's cross packages) through the sdk
# preset, in build/sdk-debian11, and run on the SDK's sysroot alone. Then the
# plug-in must fit that generation's libraries, and the Debian 12 mipsel one
# must not (scripts/check-oldsdk-mipsel-fit.sh).
OLDSDK_MIPSEL ?= $(CURDIR)/build/oldsdk-mipsel-sdk
OLDSDK_MIPSEL_ENV = QZ_SDK_NAME=debian11 QZ_SDK_SYSROOT=$(OLDSDK_MIPSEL)/sysroot \
	QZ_SDK_COMPILER=$(OLDSDK_MIPSEL)/bin/mipsel-linux-gnu-
# dpkg knows none of the SDK's libraries, so the package's dependencies are
# named: those of its programs' needs (target-needs), as Debian calls them.
OLDSDK_MIPSEL_DEPENDS = libc6 (>= 2.17), libgcc-s1 (>= 3.0), libstdc++6 (>= 9), \
	libjsoncpp25 (>= 1.9.5), libyaml-cpp0.6 (>= 0.6.3)
oldsdk-mipsel-sdk: deps-mipsel
	JOBS=$(JOBS) bash scripts/make-oldsdk-mipsel.sh $(OLDSDK_MIPSEL)

test-oldsdk-mipsel: oldsdk-mipsel-sdk oldsdk-root
	$(OLDSDK_MIPSEL_ENV) cmake --preset sdk "-DQZ_DEB_DEPENDS=$(OLDSDK_MIPSEL_DEPENDS)"
	$(OLDSDK_MIPSEL_ENV) cmake --build --preset sdk -j $(JOBS)
	$(OLDSDK_MIPSEL_ENV) ctest --preset sdk -j $(JOBS)
	cmake --preset mipsel >/dev/null
	cmake --build --preset mipsel -j $(JOBS) --target qz_ac_pdu
	bash scripts/check-oldsdk-mipsel-fit.sh $(OLDSDK_MIPSEL) build/sdk-debian11/plugin/qz_ac_pdu.so \
		build/mipsel/plugin/qz_ac_pdu.so build/oldsdk-root

# The same SDK for a controller whose C++ runtime keeps the std::string of
# before GCC 5: its jsoncpp, yaml-cpp and GoogleTest built with
# -D_GLIBCXX_USE_CXX11_ABI=0 (cmake/toolchains/old-string-abi.cmake), and the
# whole mipsel suite built the same way through the sdk-oldabi preset, in
# build/sdk-oldabi-debian11, and run on that SDK's sysroot alone. Then that
# build's qz-host must load its own plug-in and refuse the old SDK's one, for
# the string ABI (scripts/check-oldabi-fit.sh).
OLDSDK_MIPSEL_OLDABI ?= $(CURDIR)/build/oldsdk-mipsel-oldabi-sdk
OLDSDK_MIPSEL_OLDABI_ENV = QZ_SDK_NAME=debian11 QZ_SDK_SYSROOT=$(OLDSDK_MIPSEL_OLDABI)/sysroot \
	QZ_SDK_COMPILER=$(OLDSDK_MIPSEL_OLDABI)/bin/mipsel-linux-gnu-
oldsdk-mipsel-oldabi-sdk: deps-mipsel
	QZ_OLDSDK_CXX11_ABI=0 JOBS=$(JOBS) bash scripts/make-oldsdk-mipsel.sh $(OLDSDK_MIPSEL_OLDABI)

test-oldsdk-mipsel-oldabi: oldsdk-mipsel-oldabi-sdk oldsdk-mipsel-sdk
	$(OLDSDK_MIPSEL_OLDABI_ENV) cmake --preset sdk-oldabi "-DQZ_DEB_DEPENDS=$(OLDSDK_MIPSEL_DEPENDS)"
	$(OLDSDK_MIPSEL_OLDABI_ENV) cmake --build --preset sdk-oldabi -j $(JOBS)
	$(OLDSDK_MIPSEL_OLDABI_ENV) ctest --preset sdk-oldabi -j $(JOBS)
	$(OLDSDK_MIPSEL_ENV) cmake --preset sdk "-DQZ_DEB_DEPENDS=$(OLDSDK_MIPSEL_DEPENDS)" >/dev/null
	$(OLDSDK_MIPSEL_ENV) cmake --build --preset sdk -j $(JOBS) --target qz_ac_pdu
	bash scripts/check-oldabi-fit.sh $(OLDSDK_MIPSEL_OLDABI) build/sdk-oldabi-debian11 \
		build/sdk-debian11/plugin/qz_ac_pdu.so

# A booted MIPS system: the old SDK's size-optimised build (qz-host, the
# plug-in, the target-rounds measurement) with the SDK's runtime libraries in
# an initramfs, booted under qemu-system-mipsel -M malta with Debian's Malta
# kernel on the 24Kc (no FPU) and 24Kf cores; its checks compared with
# user-mode emulation, the Debian 12 mipsel plug-in refused by its loader
# (scripts/test-target-system.sh). The figures of the run are kept in
# build/target-system/target-rounds.json for bench/report. Then the commands
# docs/porting.md gives for a real controller, run as written there with the
# mipsel sysroot standing in for the controller's root.
TARGET_BUILD ?= build/target-oldsdk-mipsel
deps-target: deps-mipsel
	bash scripts/install-deps.sh qemu-system-mips cpio

test-target-system: deps-target oldsdk-mipsel-sdk mipsel-sysroot
	$(OLDSDK_MIPSEL_ENV) cmake --preset sdk-release -B $(TARGET_BUILD) -DQZ_BUILD_TESTS=OFF \
		-DQZ_BUILD_BENCH=ON >/dev/null
	cmake --build $(TARGET_BUILD) -j $(JOBS) --target qz-host qz_bench_target_rounds
	cmake --preset mipsel >/dev/null
	cmake --build --preset mipsel -j $(JOBS) --target qz_ac_pdu
	bash scripts/test-target-system.sh $(TARGET_BUILD) $(OLDSDK_MIPSEL)/sysroot \
		build/mipsel/plugin/qz_ac_pdu.so
	CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) bash tests/target/run_controller_procedure.sh \
		$(MIPSEL_SYSROOT) build/controller-procedure

# The target's rounds counted exactly by part (user space, system calls,
# other traps, interrupts, TLB work) on the system test-target-system made,
# ten processes in two guests side by side; the figures in
# build/target-system/count-system.json for bench/report.
count-target-system:
	QZ_COUNT_GUESTS=2 scripts/count-target-system build/target-system 10 50 \
		build/target-system/count-system.json

# The .deb and .tar.gz of the optimised native and mipsel builds, gathered
# in $(PACKAGES), each .deb judged by lintian (no error).
package: deps-mipsel
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	cmake --preset mipsel-release
	cmake --build --preset mipsel-release -j $(JOBS)
	rm -rf $(PACKAGES)
	mkdir -p $(PACKAGES)
	cd build/release && cpack -B $(CURDIR)/$(PACKAGES)
	cd build/mipsel-release && cpack -B $(CURDIR)/$(PACKAGES)
	rm -rf $(PACKAGES)/_CPack_Packages
	ls -l $(PACKAGES)
	lintian --fail-on error $(PACKAGES)/*.deb

# A source tarball of the committed HEAD, carrying its version in
# qz-version.cmake for a build without git (cmake/QzVersion.cmake).
dist:
	@git diff --quiet HEAD || { echo "dist: commit the changes first" >&2; exit 1; }
	mkdir -p build
	cmake -DWRITE=build/qz-version.cmake -P cmake/QzVersion.cmake
	v=$$(cmake -P cmake/QzVersion.cmake | cut -d' ' -f1) && \
	git archive --format=tar.gz --prefix=qz-ac-pdu-$$v/ --add-file=build/qz-version.cmake \
		-o build/qz-ac-pdu-$$v.tar.gz HEAD && ls -l build/qz-ac-pdu-$$v.tar.gz

# Each fuzz target for about a minute.
fuzz-ci: deps
	bash fuzz/run.sh 60

bench: deps-mipsel
	bench/report

# Mounts left in the Debian 11 and 13 roots by an interrupted run are undone
# first: one of them is this checkout.
clean:
	-umount -l build/oldsdk-root$(CURDIR) build/oldsdk-root/dev build/oldsdk-root/proc 2>/dev/null
	-umount -l build/nextsdk-root$(CURDIR) build/nextsdk-root/dev build/nextsdk-root/proc 2>/dev/null
	rm -rf build
