// Heap held by one device of the loaded plug-in, and per loaded rule of each
// kind, as the C library's allocator accounts it (chunk overhead included,
// the allocation counter's own header taken out): right after InitSetting,
// and at steady state after kRounds poll rounds, which keep what the rules'
// lookups add; beside them, per rule, the heap those lookups must keep, made
// on tables of the same types alone. Run on the target or under its
// emulator; prints "<figure> <bytes> <blocks>" lines.

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/plugin_library.h"
#include "tests/support/work_dir.h"

namespace {

using qz::test::AllocationCounter;
using qz::test::PluginLibrary;
using qz::test::TempWorkDir;

// Bytes of the heap in use; without mallinfo2, mallinfo's int holds them,
// as the heap of a figure stays far below 2 GiB.
long HeapInUse() {
#ifdef QZ_HAVE_MALLINFO2
    return static_cast<long>(mallinfo2().uordblks);
#else
    return mallinfo().uordblks;
#endif
}

// Bytes the counter adds in front of each block it hands out.
long CounterOverhead() {
    constexpr int kBlocks = 256;
    void* blocks[kBlocks];
    long before = HeapInUse();
    for (void*& block : blocks) block = std::malloc(24);
    const long plain = HeapInUse() - before;
    for (void* block : blocks) std::free(block);
    before = HeapInUse();
    for (void*& block : blocks) block = ::operator new(24);
    const long counted = HeapInUse() - before;
    for (void* block : blocks) ::operator delete(block);
    return (counted - plain) / kBlocks;
}

struct Held {
    long bytes;
    long blocks;
};

long overhead = 0;

// Heap held after `step` by allocations made during it.
template <typename Step>
Held Measure(Step step) {
    const long before = HeapInUse();
    AllocationCounter counter;
    step();
    return {HeapInUse() - before - counter.Live() * overhead, counter.Live()};
}

std::unique_ptr<VQTDIDevice> NewDevice(const Json::Value& host_config = Json::Value()) {
    auto device = PluginLibrary::Get().CreateDevice();
    device->Init(std::weak_ptr<VQTController>(), 17, host_config);
    return device;
}

// The tables a round's insert-on-miss lookups add to, of the types the
// engine and the host declare: the current values by data name, and the
// host's alarm levels and thresholds by alarm id.
struct LookupTables {
    Json::Value current_values{Json::objectValue};
    std::map<std::string, int> alarm_levels;
    std::map<std::string, float> alarm_thresholds;
};

// The lookups that rounds must make for the first `entries` entries of a
// kind, each of which keeps what it inserts.
using Lookups = void (*)(LookupTables& tables, int entries);

// An AI rule looks its data name up among the current values.
void AiRuleLookups(LookupTables& tables, int entries) {
    for (int i = 0; i < entries; ++i) tables.current_values[qz::bench::DataName(i)];
}

// A mode 3 ALARM rule looks its alarm id up in the host's levels and
// thresholds and its data name among the current values.
void AlarmRuleLookups(LookupTables& tables, int entries) {
    for (int i = 0; i < entries; ++i) {
        tables.alarm_levels[qz::bench::AlarmId(i)];
        tables.current_values[qz::bench::DataName(i)];
        tables.alarm_thresholds[qz::bench::AlarmId(i)];
    }
}

// Heap that InitSetting keeps with the settings and file of a kind more than
// with its base ones, per table entry they add (a mobile entry adds two: its
// name and its description). `lookups` are what its rounds must add per
// rule; none for a kind whose rounds look nothing up by inserting.
struct RuleKind {
    const char* name;
    Json::Value base_settings;
    Json::Value settings;
    std::string base_ini;
    std::string ini;
    Json::Value host_config;
    int entries;
    Lookups lookups;
};

constexpr int kRounds = 100;

// Per entry, after InitSetting and `rounds` rounds.
double PerRule(const RuleKind& kind, int rounds, long* blocks) {
    auto held = [&](const Json::Value& settings, const std::string& ini) {
        TempWorkDir dir;
        if (!ini.empty()) dir.Write("ini/17.ini", ini);
        auto device = NewDevice(kind.host_config);
        return Measure([&] {
            device->InitSetting(settings);
            for (int i = 0; i < rounds; ++i) device->process(0, false);
        });
    };
    const Held base = held(kind.base_settings, kind.base_ini);
    const Held loaded = held(kind.settings, kind.ini);
    *blocks = loaded.blocks - base.blocks;
    return static_cast<double>(loaded.bytes - base.bytes) / kind.entries;
}

// Heap the rounds' lookups of a kind must keep, per entry: with as many
// entries as the loaded kind adds, less that with one.
double PerRuleLookups(const RuleKind& kind, long* blocks) {
    if (kind.lookups == nullptr) {
        *blocks = 0;
        return 0;
    }
    auto held = [&](int entries) {
        LookupTables tables;
        return Measure([&] { kind.lookups(tables, entries); });
    };
    const Held base = held(1);
    const Held loaded = held(1 + kind.entries);
    *blocks = loaded.blocks - base.blocks;
    return static_cast<double>(loaded.bytes - base.bytes) / kind.entries;
}

}  // namespace

int main() {
    std::FILE* out = qz::bench::RedirectStdoutToNull();
    overhead = CounterOverhead();

    // One whole life first, so that first-use allocations of the C and C++
    // libraries (stdio buffers, locale, the time zone) are not charged.
    {
        TempWorkDir dir;
        auto device = NewDevice();
        device->InitSetting(qz::bench::ModeSettings(1));
        device->process(0, false);
    }

    {
        TempWorkDir dir;
        const Json::Value settings = qz::bench::ModeSettings(1);
        std::unique_ptr<VQTDIDevice> device;
        const Held created = Measure([&] { device = PluginLibrary::Get().CreateDevice(); });
        device.reset();
        const Held whole = Measure([&] {
            device = NewDevice();
            device->InitSetting(settings);
        });
        std::fprintf(out, "device_created %ld %ld\n", created.bytes, created.blocks);
        std::fprintf(out, "device_after_init_setting %ld %ld\n", whole.bytes, whole.blocks);
        const Held round = Measure([&] { device->process(0, false); });
        std::fprintf(out, "device_first_round %ld %ld\n", round.bytes, round.blocks);
        device.reset();
        const Held steady = Measure([&] {
            device = NewDevice();
            device->InitSetting(settings);
            for (int i = 0; i < kRounds; ++i) device->process(0, false);
        });
        std::fprintf(out, "device_steady %ld %ld\n", steady.bytes, steady.blocks);
    }

    constexpr int kEntries = 1000;
    const RuleKind kinds[] = {
        {"ai_rule_mode1", qz::bench::ModeSettings(1), qz::bench::ModeSettings(1),
         qz::bench::IniRules(1, 1), qz::bench::IniRules(1 + kEntries, 1), Json::Value(), kEntries,
         AiRuleLookups},
        {"alarm_rule_mode1", qz::bench::ModeSettings(1), qz::bench::ModeSettings(1),
         qz::bench::IniRules(1, 1), qz::bench::IniRules(1, 1 + kEntries), Json::Value(), kEntries,
         nullptr},
        {"alarm_rule_mode3", qz::bench::ModeSettings(3), qz::bench::ModeSettings(3),
         qz::bench::IniRules(0, 1), qz::bench::IniRules(0, 1 + kEntries), Json::Value(), kEntries,
         AlarmRuleLookups},
        {"mobile_entry_mode3", qz::bench::MobileSettings(1),
         qz::bench::MobileSettings(1 + kEntries), std::string(), std::string(),
         qz::bench::HostTables(1 + kEntries), 2 * kEntries, nullptr},
        {"band_entry_mode5", qz::bench::BandSettings(1), qz::bench::BandSettings(1 + kEntries),
         std::string(), std::string(), Json::Value(), 4 * kEntries, nullptr},
    };
    for (const RuleKind& kind : kinds) {
        for (const int rounds : {0, kRounds}) {
            long blocks = 0;
            const double bytes = PerRule(kind, rounds, &blocks);
            std::fprintf(out, "%s%s %.1f %.2f\n", kind.name, rounds == 0 ? "" : "_steady", bytes,
                         static_cast<double>(blocks) / kind.entries);
        }
        long blocks = 0;
        const double bytes = PerRuleLookups(kind, &blocks);
        std::fprintf(out, "%s_lookups %.1f %.2f\n", kind.name, bytes,
                     static_cast<double>(blocks) / kind.entries);
    }
    std::fprintf(out, "counter_overhead %ld 0\n", overhead);
    return 0;
}
