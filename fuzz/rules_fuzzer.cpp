// libFuzzer target: rule evaluation.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_entries.h"
#include "fuzz/fuzz_environment.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qz::fuzz::MakePathsAbsolute(argc, argv);
    // Built after the paths are absolute, because it changes the working directory; being static,
    // it lasts for every input of the process.
    static qz::fuzz::FuzzEnvironment environment;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qz::fuzz::RunRulesInput(data, size);
    return 0;
}
