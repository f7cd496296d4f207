// Instructions of a poll round on a MIPS target, user space and kernel
// together, for the loaded plug-in and for the required-work round, in
// operator modes 1 and 2, both writing their lines to /dev/null.
//
// With --icount the system runs under qemu-system-mipsel -icount shift=0,
// whose clock counts instructions, one nanosecond each: the figures are
// instructions (the kernel's, timer interrupts included, with the user
// space's), and a loop of a known number of instructions, timed first, must
// show about one nanosecond per instruction (else the program fails). Without
// it, as on a real controller, the figures are nanoseconds per round.
//
// Each loop of rounds lies between a call of qz_target_rounds_begin and one
// of qz_target_rounds_end, which do nothing: an emulator that logs the code
// it executes (scripts/count-target-instructions) counts the instructions
// between them exactly. --markers runs the rounds alone, without the timed
// loop of known instructions, for that count. --markers-wait does the same
// for a booted system whose emulator is told, from outside, when to log
// (scripts/count-target-system): with the plug-in loaded, it prints the
// process's mappings and the two markers' addresses and waits for a line on
// standard input, then runs the loops, prints that they are done and waits
// for a line again before it ends, so that the log holds this process's
// rounds and little else.
//
//   target_rounds [--icount|--markers|--markers-wait] [ROUNDS]
//   (default 1000 rounds; QZ_PLUGIN names the plug-in)

#include <time.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "bench/bench_host.h"
#include "bench/bench_support.h"
#include "bench/required_round.h"
#include "tests/support/plugin_library.h"
#include "tests/support/work_dir.h"

// The markers around each loop of rounds: in the order mode 1 plug-in, mode 1
// required-work round, mode 2 plug-in, mode 2 required-work round.
extern "C" __attribute__((noipa)) void qz_target_rounds_begin() {}
extern "C" __attribute__((noipa)) void qz_target_rounds_end() {}

namespace {

constexpr std::uint32_t kLoopIterations = 1'000'000;
constexpr double kLoopInstructions = 3.0 * kLoopIterations;
// How far the loop's nanoseconds per instruction may lie from 1 under
// -icount shift=0: the timer interrupts that fall into the loop add their
// instructions (up to 2% seen).
constexpr double kCounterTolerance = 0.05;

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
    qz_target_rounds_begin();
    for (int i = 0; i < rounds; ++i) device.process(0, false);
    qz_target_rounds_end();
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

void RunMarkedLoops(int rounds) {
    for (const int mode : {1, 2}) {
        MeasureOurs(mode, rounds);
        MeasureRequired(mode, rounds);
    }
}

// Prints `line` on `out` and waits for a line on standard input (or its end).
void SayAndWait(std::FILE* out, const std::string& line) {
    std::fprintf(out, "%s\n", line.c_str());
    std::fflush(out);
    std::string answer;
    std::getline(std::cin, answer);
}

}  // namespace

int main(int argc, char** argv) {
    const bool icount = argc > 1 && std::strcmp(argv[1], "--icount") == 0;
    const bool wait = argc > 1 && std::strcmp(argv[1], "--markers-wait") == 0;
    const bool markers = wait || (argc > 1 && std::strcmp(argv[1], "--markers") == 0);
    const int first = icount || markers ? 2 : 1;
    const int rounds = argc > first ? std::atoi(argv[first]) : 1000;
    if (argc > first + 1 || rounds <= 0) {
        std::fprintf(stderr, "usage: %s [--icount|--markers|--markers-wait] [ROUNDS]\n", argv[0]);
        return 2;
    }
    std::FILE* out = qz::bench::RedirectStdoutToNull();
    qz::bench::SetDiLevel(1, 1);
    qz::bench::SetDiLevel(2, 0);
    qz::bench::SetDiLevel(3, 1);
    qz::test::TempWorkDir dir;

    if (wait) {
        qz::test::PluginLibrary::Get();
        // Where the libraries lie, to tell the counted addresses apart.
        if (std::FILE* maps = std::fopen("/proc/self/maps", "r")) {
            char map[256];
            while (std::fgets(map, sizeof map, maps) != nullptr) {
                std::fprintf(out, "target rounds: map %s", map);
            }
            std::fclose(maps);
        }
        char line[96];
        std::snprintf(line, sizeof line, "target rounds: markers %p %p, %d rounds each, waiting",
                      reinterpret_cast<void*>(&qz_target_rounds_begin),
                      reinterpret_cast<void*>(&qz_target_rounds_end), rounds);
        SayAndWait(out, line);
        RunMarkedLoops(rounds);
        SayAndWait(out, "target rounds: loops done, waiting");
        return 0;
    }
    if (markers) {
        RunMarkedLoops(rounds);
        std::fprintf(out, "target rounds: modes 1 and 2, %d rounds each\n", rounds);
        return 0;
    }
    const double ns_per_instruction = KnownLoopNs() / kLoopInstructions;
    std::fprintf(out, "target rounds: clock %.4f ns per instruction of a %.0f-instruction loop\n",
                 ns_per_instruction, kLoopInstructions);
    if (icount && std::fabs(ns_per_instruction - 1) > kCounterTolerance) {
        std::fprintf(stderr, "target rounds: the clock does not count instructions\n");
        return 1;
    }
    for (const int mode : {1, 2}) {
        const double ours = MeasureOurs(mode, rounds);
        const double required = MeasureRequired(mode, rounds);
        if (icount) {
            std::fprintf(out,
                         "target rounds: mode %d: plug-in %.0f instructions per round, "
                         "required-work round %.0f, ratio %.3f (%d rounds each)\n",
                         mode, ours, required, ours / required, rounds);
        } else {
            std::fprintf(out,
                         "target rounds: mode %d: plug-in %.0f ns per round, required-work "
                         "round %.0f ns, ratio %.3f (%d rounds each)\n",
                         mode, ours, required, ours / required, rounds);
        }
    }
    return 0;
}
