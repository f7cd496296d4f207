// Every seed and every kept finding of the fuzzers, replayed through the same
// entries compiled without libFuzzer: each must end without a crash, a broken
// property or a block left allocated.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/fuzz_entries.h"
#include "fuzz/fuzz_environment.h"
#include "host/runtime/host_runtime.h"
#include "tests/support/allocation_counter.h"

namespace qz::test {
namespace {

namespace fs = std::filesystem;

using Entry = void (*)(const std::uint8_t*, std::size_t);

struct Target {
    const char* name;
    Entry entry;
};

void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }

const Target kTargets[] = {
    {"settings", qz::fuzz::RunSettingsInput},
    {"cache", qz::fuzz::RunCacheInput},
    {"rules", qz::fuzz::RunRulesInput},
};

std::vector<fs::path> InputsOf(const std::string& target) {
    std::vector<fs::path> inputs;
    for (const char* kind : {"corpus", "regressions"}) {
        const fs::path dir = fs::path(QZ_FUZZ_DIR) / kind / target;
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.is_regular_file()) inputs.push_back(entry.path());
        }
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

class FuzzInputs : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzInputs, RunToTheirEndAndLeaveNothingAllocated) {
    const Target& target = GetParam();
    const std::vector<fs::path> inputs = InputsOf(target.name);
    ASSERT_FALSE(inputs.empty()) << "no seeds for " << target.name;
    qz::fuzz::FuzzEnvironment environment;
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.string());
        std::ifstream in(input, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        // Once so that what the libraries keep from their first use exists,
        // then counted.
        target.entry(bytes.data(), bytes.size());
        long live = 0;
        {
            AllocationCounter counter;
            target.entry(bytes.data(), bytes.size());
            qz::host::ResetRuntime();
            live = counter.Live();
        }
        EXPECT_EQ(live, 0) << "blocks left allocated";
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzInputs, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qz::test
