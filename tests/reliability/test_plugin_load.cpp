// Loading the shipped plug-in runs none of its own logic: nothing of it
// allocates while dlopen runs, so a controller whose heap is exhausted can
// still load it. Each load runs in a child process of its own, so that it
// is the process's first load of the library, as on a controller.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "framework/provider.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/plugin_library.h"

namespace qz::test {
namespace {

// dlopen as a controller calls it, counting the allocations it makes and
// failing the `fail_at`-th (0: none). Ends the process: 0 once loaded, 1 if
// dlopen failed. Prints the count on standard error.
[[noreturn]] void LoadAndExit(long fail_at) {
    const std::string path = PluginLibrary::Path();
    void* handle = nullptr;
    long allocations = 0;
    {
        AllocationCounter counter(fail_at);
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        allocations = counter.Count();
    }
    if (handle == nullptr) {
        std::fprintf(stderr, "dlopen failed: %s\n", dlerror());
        std::_Exit(1);
    }
    std::fprintf(stderr, "allocations during dlopen: %ld\n", allocations);
    std::_Exit(0);
}

TEST(PluginLoad, AllocatesNothing) {
    EXPECT_EXIT(LoadAndExit(0), ::testing::ExitedWithCode(0), "^allocations during dlopen: 0\n$");
}

// The first allocation fails: a load that made one would end in
// std::terminate from a static constructor.
TEST(PluginLoad, SucceedsWhileAllocationFails) {
    EXPECT_EXIT(LoadAndExit(1), ::testing::ExitedWithCode(0), "^allocations during dlopen: 0\n$");
}

// The counter sees the library's own allocations (the library binds to the
// operator new of this program), so a count of 0 above is not for want of
// seeing them: creating a device through the loaded library counts.
TEST(PluginLoad, CounterSeesTheLibrarysAllocations) {
    ProviderList providers = PluginLibrary::Get().get_providers()();
    auto& provider = dynamic_cast<VQTDIDeviceProvider&>(*providers.at(0));
    long allocations = 0;
    {
        AllocationCounter counter;
        std::unique_ptr<VQTDIDevice> device(provider.create());
        allocations = counter.Count();
    }
    EXPECT_GT(allocations, 0);
}

}  // namespace
}  // namespace qz::test
