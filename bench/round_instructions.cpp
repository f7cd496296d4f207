// Runs poll rounds of the loaded plug-in for callgrind, which counts the
// instructions of qz_bench_rounds alone (--toggle-collect): the work of a
// round in user space, the kernel's part of write(2) excluded.
//
//   round_instructions <mode> <rounds>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/bench_host.h"
#include "bench/bench_support.h"
#include "tests/support/plugin_library.h"
#include "tests/support/work_dir.h"

extern "C" __attribute__((noinline)) void qz_bench_rounds(VQTDIDevice& device, int rounds) {
    for (int i = 0; i < rounds; ++i) device.process(0, false);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <mode> <rounds>\n", argv[0]);
        return 2;
    }
    const int mode = std::atoi(argv[1]);
    const int rounds = std::atoi(argv[2]);
    std::FILE* out = qz::bench::RedirectStdoutToNull();
    qz::bench::SetDiLevel(1, 1);
    qz::bench::SetDiLevel(2, 0);
    qz::bench::SetDiLevel(3, 1);
    qz::test::TempWorkDir dir;
    std::unique_ptr<VQTDIDevice> device = qz::test::PluginLibrary::Get().CreateDevice();
    device->Init(std::weak_ptr<VQTController>(), 17, Json::Value());
    device->InitSetting(qz::bench::ModeSettings(mode));
    device->process(0, false);  // first-use costs (stdio buffer, time zone) stay outside
    qz_bench_rounds(*device, rounds);
    std::fprintf(out, "rounds %d\n", rounds);
    return 0;
}
