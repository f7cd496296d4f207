// libFuzzer target: settings and threshold file.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_entries.h"
#include "fuzz/fuzz_environment.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qz::fuzz::MakePathsAbsolute(argc, argv);
    // Constructing this enters the private directory, so relative paths must already be resolved;
    // static storage keeps it in place across all inputs.
    static qz::fuzz::FuzzEnvironment environment;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qz::fuzz::RunSettingsInput(data, size);
    return 0;
}
