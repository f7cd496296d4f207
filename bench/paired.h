#pragma once

#include <functional>
#include <string>

// Paired timing: a figure and its floor run in alternating short blocks in
// one process, so that whatever else the machine does at a moment weighs on
// both sides of a pair alike. The result is the median of the per-pair
// ratios with its spread, not a ratio of two separate runs.

namespace qz::bench {

// Nanoseconds on the monotonic clock.
double NowNs();

// One side of a pair. `run(count)` does `count` repetitions of the work and
// returns the nanoseconds it timed, so that a side can keep set-up (a new
// device, a cache walk) out of its own timing. A repetition stands for
// `units` units (rules, entries) of the figure; times are per unit.
struct Side {
    std::function<double(int count)> run;
    double units = 1;
    // Repetitions per block; 0: as many as fill the block length.
    int count = 0;
};

// A side whose every repetition is `body()`, timed as a whole block.
template <typename Body>
Side Timed(Body body, double units = 1) {
    return Side{[body](int count) {
                    const double start = NowNs();
                    for (int i = 0; i < count; ++i) body();
                    return NowNs() - start;
                },
                units};
}

struct PairedResult {
    double ours_ns;   // median time per unit of our side
    double floor_ns;  // median time per unit of the floor
    double ratio;     // median of the per-pair ratios ours / floor
    double ratio_q1;  // their interquartile range
    double ratio_q3;
    double ratio_min;
    double ratio_max;
    int pairs;
    int ours_count;  // repetitions per block
    int floor_count;
};

struct PairedOptions {
    double seconds = 2.0;  // wall time for the pairs, set-up included
    int min_pairs = 15;
    double block_ns = 200e3;  // timed length of a block
    // Runs between pairs, outside any timing.
    std::function<void()> between_pairs;
};

// Runs pairs of blocks of `ours` and `floor`, the side that goes first
// alternating from pair to pair, after one untimed warm-up block of each.
PairedResult RunPaired(const Side& ours, const Side& floor, const PairedOptions& options);

// Pins the calling thread to the core it runs on; false where the machine
// does not allow it.
bool PinToCurrentCore();

// Walks a 64 MB buffer, so that the next code to run finds none of its
// instructions or data in the caches.
void ThrashCaches();

}  // namespace qz::bench
