#pragma once

#include <cstdint>

#include "framework/vqt_device.h"
#include "tests/support/engine_probe.h"

namespace qz::bench {

struct __attribute__((packed)) BenchRecord_t {
    std::uint32_t data_id;
    ttime_t ttime;
};

// The engine with current values that the benchmark sets once: a round
// evaluates the rules of its mode against them, and the benchmark reads the
// rule tables to time the floor on the same data.
using BenchDevice = qz::test::EngineProbe<BenchRecord_t, 9001>;

}  // namespace qz::bench
