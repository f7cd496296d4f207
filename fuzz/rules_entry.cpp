// Fuzz input: rule tables, current values and operator mode for the rule
// test driver, evaluated over several rounds.

#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz/fuzz_entries.h"
#include "fuzz/fuzz_environment.h"
#include "fuzz/fuzz_input.h"
#include "host/runtime/host_runtime.h"
#include "tests/support/rules_test_driver.h"
#include "unidata/threshold_file.h"

namespace qz::fuzz {
namespace {

// Bounds the time one input can take; elements past the first 32 are ignored.
constexpr Json::ArrayIndex kMaxRounds = 32;

// A throw from InitSetting is an accepted outcome: the device goes on with whatever was stored
// before it.
void Configure(qz::test::RulesTestDevice& device, const Json::Value& settings) {
    try {
        device.InitSetting(settings);
    } catch (const std::exception&) {
    }
}

// Text entries of an object; members of any other type are passed over.
template <typename Store>
void ForEachText(const Json::Value& object, Store store) {
    if (!object.isObject()) return;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it->isString()) store(it.name(), it->asString());
    }
}

}  // namespace

void RunRulesInput(const std::uint8_t* data, std::size_t size) {
    qz::host::ResetRuntime();
    qz::host::SetRecording(false);
    // Threshold files left by an earlier input would otherwise reach InitSetting and make the
    // result depend on more than this input.
    std::filesystem::remove_all("ini");
    const Json::Value input = ParseDocument(TextOf(data, size));
    const Json::Value& settings = MemberOf(input, "settings");

    auto device = std::make_unique<qz::test::RulesTestDevice>();
    try {
        device->Init(std::weak_ptr<VQTController>(), 17, MemberOf(input, "host"));
    } catch (const std::exception&) {
    }
    Configure(*device, settings);
    // The mode and the direct entries come after the settings, so they override or add to what
    // InitSetting stored; isInt also keeps asInt from throwing on a number out of range.
    if (MemberOf(input, "mode").isInt()) device->SetMode(MemberOf(input, "mode").asInt());
    ForEachText(MemberOf(input, "ai"), [&](const std::string& key, const std::string& value) {
        device->Ai()[key] = {IdPart(value), NamePart(value)};
    });
    ForEachText(MemberOf(input, "alarm"), [&](const std::string& key, const std::string& value) {
        device->Alarms()[key] = value;
    });

    const Json::Value& rounds = MemberOf(input, "rounds");
    if (!rounds.isArray()) return;
    const Json::Value& reload = MemberOf(input, "reloadBefore");
    for (Json::ArrayIndex round = 0; round < rounds.size() && round < kMaxRounds; ++round) {
        // With "reloadBefore" 2, rounds 0 and 1 run on the first configuration and the settings
        // are applied again before round 2. The input's "mode", "ai" and "alarm" are not applied
        // again here.
        if (reload.isUInt() && reload.asUInt() == round) Configure(*device, settings);
        device->Values() = rounds[round];
        try {
            device->process(0, false);
        } catch (const std::exception&) {
            // A round cut short by an exception may keep its queue for the next one, so only
            // completed rounds reach the check below.
            continue;
        }
        Require(qz::host::RuleValues(*device).empty(), "a completed round empties the rule values");
    }
}

}  // namespace qz::fuzz
