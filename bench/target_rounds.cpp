// Instructions of a poll round on a MIPS target, user space and kernel
// together, for the loaded plug-in and for the required-work round, in
// operator modes 1 and 2, both writing their lines to /dev/null.
//
// It reads them from the monotonic clock, which counts instructions when
// the system runs under qemu-system-mipsel -icount shift=0 (one nanosecond
// per instruction). A loop of a known number of instructions is timed first:
// only when it shows one instruction per nanosecond are the figures given as
// instructions; on a real controller the program gives times per round.
//
//   target_rounds [ROUNDS]        (default 2000; QZ_PLUGIN names the plug-in)

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/bench_host.h"
#include "bench/bench_support.h"
#include "bench/required_round.h"
#include "tests/support/plugin_library.h"
#include "tests/support/work_dir.h"

namespace {

constexpr std::uint32_t kLoopIterations = 10'000'000;
constexpr double kLoopInstructions = 3.0 * kLoopIterations;
// How far the loop's nanoseconds per instruction may lie from 1 for the
// clock to count as an instruction counter (timer interrupts add a little).
constexpr double kCounterTolerance = 0.02;

std::int64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Nanoseconds of kLoopInstructions instructions: a decrement, a branch and
// its delay slot per iteration.
double KnownLoopNs() {
    std::uint32_t left = kLoopIterations;
    const std::int64_t start = NowNs();
    asm volatile(
        ".set push\n"
        ".set noreorder\n"
        "1: addiu %0, %0, -1\n"
        "   bnez %0, 1b\n"
        "   nop\n"
        ".set pop\n"
        : "+r"(left));
    return static_cast<double>(NowNs() - start);
}

// Nanoseconds per round over `rounds` rounds, after one untimed round that
// takes the first-use costs (stdio buffer, time zone).
double NsPerRound(VQTDIDevice& device, int rounds) {
    device.process(0, false);
    const std::int64_t start = NowNs();
    for (int i = 0; i < rounds; ++i) device.process(0, false);
    return static_cast<double>(NowNs() - start) / rounds;
}

double MeasureOurs(int mode, int rounds) {
    std::unique_ptr<VQTDIDevice> device = qz::test::PluginLibrary::Get().CreateDevice();
    device->Init(std::weak_ptr<VQTController>(), 17, Json::Value());
    device->InitSetting(qz::bench::ModeSettings(mode));
    return NsPerRound(*device, rounds);
}

double MeasureRequired(int mode, int rounds) {
    qz::bench::RequiredWorkDevice device(mode);
    device.Init(std::weak_ptr<VQTController>(), 17, Json::Value());
    return NsPerRound(device, rounds);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
    if (argc > 2 || rounds <= 0) {
        std::fprintf(stderr, "usage: %s [ROUNDS]\n", argv[0]);
        return 2;
    }
    std::FILE* out = qz::bench::RedirectStdoutToNull();
    qz::bench::SetDiLevel(1, 1);
    qz::bench::SetDiLevel(2, 0);
    qz::bench::SetDiLevel(3, 1);
    qz::test::TempWorkDir dir;

    const double ns_per_instruction = KnownLoopNs() / kLoopInstructions;
    const bool counts = ns_per_instruction > 1 - kCounterTolerance &&
                        ns_per_instruction < 1 + kCounterTolerance;
    std::fprintf(out, "target rounds: clock %.4f ns per instruction of a %.0f-instruction loop%s\n",
                 ns_per_instruction, kLoopInstructions,
                 counts ? "" : ": it does not count instructions, times follow");
    for (const int mode : {1, 2}) {
        const double ours = MeasureOurs(mode, rounds);
        const double required = MeasureRequired(mode, rounds);
        if (counts) {
            std::fprintf(out,
                         "target rounds: mode %d: plug-in %.0f instructions per round, "
                         "required-work round %.0f, ratio %.3f (%d rounds each)\n",
                         mode, ours / ns_per_instruction, required / ns_per_instruction,
                         ours / required, rounds);
        } else {
            std::fprintf(out,
                         "target rounds: mode %d: plug-in %.0f ns per round, required-work "
                         "round %.0f ns, ratio %.3f (%d rounds each)\n",
                         mode, ours, required, ours / required, rounds);
        }
    }
    return 0;
}
