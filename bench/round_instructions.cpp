// Runs poll rounds for callgrind, which counts the instructions of
// qz_bench_rounds alone (--toggle-collect): the work of a round in user
// space, the kernel's part of write(2) excluded. The rounds are those of the
// loaded plug-in ("ours") or of the required-work round ("required"), so
// that the difference of the two counts is what the plug-in does beyond the
// work a round must do.
//
//   round_instructions ours|required <mode> <rounds>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bench/bench_host.h"
#include "bench/bench_support.h"
#include "bench/required_round.h"
#include "tests/support/plugin_library.h"
#include "tests/support/work_dir.h"

extern "C" __attribute__((noinline)) void qz_bench_rounds(VQTDIDevice& device, int rounds) {
    for (int i = 0; i < rounds; ++i) device.process(0, false);
}

int main(int argc, char** argv) {
    const bool ours = argc == 4 && std::strcmp(argv[1], "ours") == 0;
    if (argc != 4 || (!ours && std::strcmp(argv[1], "required") != 0)) {
        std::fprintf(stderr, "usage: %s ours|required <mode> <rounds>\n", argv[0]);
        return 2;
    }
    const int mode = std::atoi(argv[2]);
    const int rounds = std::atoi(argv[3]);
    std::FILE* out = qz::bench::RedirectStdoutToNull();
    qz::bench::SetDiLevel(1, 1);
    qz::bench::SetDiLevel(2, 0);
    qz::bench::SetDiLevel(3, 1);
    qz::test::TempWorkDir dir;
    std::unique_ptr<VQTDIDevice> device;
    if (ours) {
        device = qz::test::PluginLibrary::Get().CreateDevice();
    } else {
        device = std::make_unique<qz::bench::RequiredWorkDevice>(mode);
    }
    device->Init(std::weak_ptr<VQTController>(), 17, Json::Value());
    if (ours) device->InitSetting(qz::bench::ModeSettings(mode));
    device->process(0, false);  // first-use costs (stdio buffer, time zone) stay outside
    qz_bench_rounds(*device, rounds);
    std::fprintf(out, "rounds %d\n", rounds);
    return 0;
}
