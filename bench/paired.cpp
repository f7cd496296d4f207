#include "bench/paired.h"

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qz::bench {

double NowNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

namespace {

// Repetitions that make a block of about `block_ns`, found by doubling. The
// count that first reaches half a block is timed twice more and the least
// time taken, so that a preemption during one try does not shrink the
// blocks.
int BlockCount(const Side& side, double block_ns) {
    if (side.count > 0) return side.count;
    int count = 1;
    for (;;) {
        const double timed = side.run(count);
        if (timed >= block_ns / 2 || count >= (1 << 24)) {
            const double least = std::min({timed, side.run(count), side.run(count)});
            const double per_repetition = least / count;
            return std::max(1, static_cast<int>(block_ns / std::max(per_repetition, 1.0)));
        }
        count *= 2;
    }
}

// The value at fraction `q` of sorted `values`, interpolated.
double Quantile(const std::vector<double>& values, double q) {
    const double position = q * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(position);
    const std::size_t above = std::min(below + 1, values.size() - 1);
    const double weight = position - static_cast<double>(below);
    return values[below] * (1 - weight) + values[above] * weight;
}

}  // namespace

PairedResult RunPaired(const Side& ours, const Side& floor, const PairedOptions& options) {
    const int ours_count = BlockCount(ours, options.block_ns);
    const int floor_count = BlockCount(floor, options.block_ns);
    ours.run(ours_count);
    floor.run(floor_count);

    std::vector<double> ours_times;
    std::vector<double> floor_times;
    std::vector<double> ratios;
    const double start = NowNs();
    const double budget = options.seconds * 1e9;
    for (int pair = 0; pair < options.min_pairs || NowNs() - start < budget; ++pair) {
        double ours_ns;
        double floor_ns;
        if (pair % 2 == 0) {
            ours_ns = ours.run(ours_count);
            floor_ns = floor.run(floor_count);
        } else {
            floor_ns = floor.run(floor_count);
            ours_ns = ours.run(ours_count);
        }
        ours_ns /= ours_count * ours.units;
        floor_ns /= floor_count * floor.units;
        ours_times.push_back(ours_ns);
        floor_times.push_back(floor_ns);
        ratios.push_back(ours_ns / floor_ns);
        if (options.between_pairs) options.between_pairs();
    }
    std::sort(ours_times.begin(), ours_times.end());
    std::sort(floor_times.begin(), floor_times.end());
    std::sort(ratios.begin(), ratios.end());
    return PairedResult{Quantile(ours_times, 0.5),
                        Quantile(floor_times, 0.5),
                        Quantile(ratios, 0.5),
                        Quantile(ratios, 0.25),
                        Quantile(ratios, 0.75),
                        ratios.front(),
                        ratios.back(),
                        static_cast<int>(ratios.size()),
                        ours_count,
                        floor_count};
}

bool PinToCurrentCore() {
    const int cpu = sched_getcpu();
    if (cpu < 0) return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

void ThrashCaches() {
    constexpr std::size_t kBytes = std::size_t{64} << 20;
    constexpr std::size_t kLine = 64;
    static const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kBytes]());
    // A read and a write of every line, so that each one is evicted dirty
    // from the smaller caches and displaces whatever was in the last level.
    volatile std::uint8_t* bytes = buffer.get();
    for (std::size_t i = 0; i < kBytes; i += kLine)
        bytes[i] = static_cast<std::uint8_t>(bytes[i] + 1);
}

}  // namespace qz::bench
