// The thread stack that InitSetting needs. The YAML reader recurses once per
// nesting level and stops near 500 levels (yaml-cpp 0.7; 0.6 near 2000) with
// a DeepRecursion error, so a file nested as deep as the reader accepts is
// the worst case a host thread must carry. The test measures the stack's
// high-water mark for that file and runs InitSetting with it on a thread of
// the documented size.

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>

#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

#include "host/streams/cout_redirect.h"
#include "tests/settings/settings_device.h"
#include "tests/settings/yaml_cpp_release.h"
#include "tests/support/hosted_device.h"
#include "tests/support/work_dir.h"

namespace {

using qz::streams::CoutCapture;
using qz::test::ParseJson;
using qz::test::SettingsTestDevice;
using qz::test::TempWorkDir;

// The stack a host thread needs for InitSetting, at least. The measured
// high-water mark is about 220 KiB on x86-64 and 190 KiB on MIPS32, debug and
// release alike, nearly all of it the YAML reader's recursion; the thread
// sanitizer's run-time adds about 800 KiB of its own.
// With yaml-cpp 0.6, which accepts four times the nesting, the mark is about
// 890 KiB on x86-64.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t kStackBudget = 4 * 1024 * 1024;
#elif QZ_YAML_CPP_VERSION >= 700
constexpr std::size_t kStackBudget = 512 * 1024;
#else
constexpr std::size_t kStackBudget = 1024 * 1024;
#endif

enum class Nesting { kFlowSequences, kFlowMappings, kBlockMappings };

struct DeepForm {
    const char* name;
    Nesting nesting;
    int deepest;  // the most levels the reader accepts below the top mapping
};

// yaml-cpp 0.7 counts several frames per level against its limit of 2000;
// 0.6 (with Debian's backported limit) counts one, so it accepts four times
// the levels.
#if QZ_YAML_CPP_VERSION >= 700
constexpr DeepForm kForms[] = {
    {"flow_sequences", Nesting::kFlowSequences, 498},
    {"flow_mappings", Nesting::kFlowMappings, 497},
    {"block_mappings", Nesting::kBlockMappings, 497},
};
#else
constexpr DeepForm kForms[] = {
    {"flow_sequences", Nesting::kFlowSequences, 1998},
    {"flow_mappings", Nesting::kFlowMappings, 1997},
    {"block_mappings", Nesting::kBlockMappings, 1997},
};
#endif

// A valid threshold file with one AI rule and `levels` nested collections
// under an entry that InitSetting passes over.
std::string DeepYaml(Nesting nesting, int levels) {
    std::string text = "AI:\n  ua: 40F4F0101001,A\nDEEP:";
    switch (nesting) {
        case Nesting::kFlowSequences:
            text += " " + std::string(levels, '[') + std::string(levels, ']') + "\n";
            break;
        case Nesting::kFlowMappings:
            text += " ";
            for (int i = 0; i < levels; ++i) text += "{k: ";
            text += "v" + std::string(levels, '}') + "\n";
            break;
        case Nesting::kBlockMappings:
            text += "\n";
            for (int i = 1; i <= levels; ++i) text += std::string(2 * i, ' ') + "k:\n";
            break;
    }
    return text;
}

// Runs `work` on a thread whose stack is `size` bytes of our own mapping with
// an inaccessible page below it, and returns the most of it that was used.
// The thread fills its stack with a pattern below its own frame, runs `work`
// and scans the stack from the bottom before it ends (an older C library
// releases the pages of an ending thread's stack, the caller's own too).
std::size_t StackHighWater(const std::function<void()>& work, std::size_t size) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* mapping = mmap(nullptr, size + page, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED) throw std::runtime_error("mmap failed");
    auto* base = static_cast<unsigned char*>(mapping);
    mprotect(base, page, PROT_NONE);
    unsigned char* stack = base + page;
    constexpr unsigned char kPattern = 0xA5;
    // Room left for this frame and the fill's own call.
    constexpr std::size_t kMargin = 64 * 1024;

    struct Run {
        const std::function<void()>* work;
        unsigned char* stack;
        std::size_t size;
        std::size_t untouched;
    } run{&work, stack, size, 0};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, stack, size);
    pthread_t thread;
    auto body = [](void* argument) -> void* {
        Run& run = *static_cast<Run*>(argument);
        volatile unsigned char here = 0;
        const auto* frame = const_cast<const unsigned char*>(&here);
        std::memset(run.stack, kPattern, static_cast<std::size_t>(frame - run.stack) - kMargin);
        (*run.work)();
        while (run.untouched < run.size && run.stack[run.untouched] == kPattern) ++run.untouched;
        return nullptr;
    };
    const int created = pthread_create(&thread, &attributes, body, &run);
    pthread_attr_destroy(&attributes);
    if (created != 0) throw std::runtime_error("pthread_create failed");
    pthread_join(thread, nullptr);

    munmap(mapping, size + page);
    return size - run.untouched;
}

// Runs `work` on a thread created with the given stack size, as a host
// would create its configuration thread.
void RunWithStackSize(const std::function<void()>& work, std::size_t size) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, size), 0);
    pthread_t thread;
    auto body = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, body, const_cast<std::function<void()>*>(&work)),
              0);
    pthread_attr_destroy(&attributes);
    pthread_join(thread, nullptr);
}

TEST(DeepYaml, ReaderAcceptsTheDeepestFormsAndRejectsOneLevelMore) {
    for (const DeepForm& form : kForms) {
        SCOPED_TRACE(form.name);
        EXPECT_NO_THROW(YAML::Load(DeepYaml(form.nesting, form.deepest)));
        EXPECT_THROW(YAML::Load(DeepYaml(form.nesting, form.deepest + 1)), YAML::DeepRecursion);
    }
}

// The high-water mark of InitSetting for each deepest form, and for one
// level more (the reader's error thrown from its deepest frame).
TEST(DeepYaml, InitSettingStaysWithinTheStackBudget) {
    std::size_t most = 0;
    for (const DeepForm& form : kForms) {
        for (int extra : {0, 1}) {
            SCOPED_TRACE(std::string(form.name) + (extra ? " rejected" : " accepted"));
            TempWorkDir dir;
            dir.Write("ini/17.yaml", DeepYaml(form.nesting, form.deepest + extra));
            SettingsTestDevice device;
            bool loaded = false;
            bool rejected = false;
            CoutCapture out;
            const std::size_t used = StackHighWater(
                [&] {
                    try {
                        loaded = device.InitSetting(Json::Value());
                    } catch (const YAML::DeepRecursion&) {
                        rejected = true;
                    }
                },
                16 * kStackBudget);
            EXPECT_EQ(loaded, extra == 0);
            EXPECT_EQ(rejected, extra == 1);
            EXPECT_LE(used, kStackBudget);
            most = std::max(most, used);
            std::cerr << "InitSetting stack high-water, " << form.name << " "
                      << form.deepest + extra << " levels: " << used << " bytes\n";
        }
    }
    RecordProperty("stack_high_water_bytes", std::to_string(most));
}

// A regression past the budget overflows this thread's stack and ends the
// test program.
TEST(DeepYaml, InitSettingRunsOnAThreadWithTheBudgetedStack) {
    for (const DeepForm& form : kForms) {
        SCOPED_TRACE(form.name);
        TempWorkDir dir;
        dir.Write("ini/17.yaml", DeepYaml(form.nesting, form.deepest));
        SettingsTestDevice device;
        bool loaded = false;
        CoutCapture out;
        RunWithStackSize(
            [&] { loaded = device.InitSetting(ParseJson(R"({"appSetting": {"b_mode": 1}})")); },
            kStackBudget);
        EXPECT_TRUE(loaded);
        EXPECT_EQ(device.Ai(), (AiRules{{"ua", {"40F4F0101001", "A"}}}));
    }
}

}  // namespace
