// Fuzz input: JSON settings and one threshold file under one candidate name.

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "drivers/qz_ac_pdu/qz_ac_pdu.h"
#include "drivers/qz_ac_pdu/qz_ac_pdu_facts.h"
#include "fuzz/fuzz_entries.h"
#include "fuzz/fuzz_environment.h"
#include "fuzz/fuzz_input.h"
#include "host/runtime/host_runtime.h"

namespace qz::fuzz {
namespace {

constexpr unsigned kDataId = 17;
constexpr const char kSeparator[] = "\n%%\n";
constexpr const char* kOperatorFolders[] = {"unicom", "telecom", "mobile"};
constexpr const char* kStems[] = {"17.yaml", "17.ini", "qz_ac_pdu.yaml", "qz_ac_pdu.ini"};

// The candidate name that byte 0 of the input picks (see fuzz_entries.h).
std::filesystem::path PlacedName(std::uint8_t selector) {
    const unsigned candidate = selector & 7u;
    std::filesystem::path name = "ini";
    if (candidate >= 4) name /= kOperatorFolders[(selector >> 3) % 3];
    return name / kStems[candidate % 4];
}

void PlaceThresholdFile(std::uint8_t selector, const std::string& contents) {
    const std::filesystem::path name = PlacedName(selector);
    std::filesystem::create_directories(name.parent_path());
    if (selector & 0x80u) {
        std::filesystem::create_directory(name);
        return;
    }
    std::ofstream(name, std::ios::binary) << contents;
}

// Queries every input's value after a completed round: each is a status,
// and any other name is refused.
void QueryValues(const QZ_AC_PDU& device) {
    for (const InputFacts& input : kInputFacts) {
        const float value = device.Get_Value(0, input.value_name);
        Require(value == 0.0f || value == 1.0f, "a sampled value is a status 0 or 1");
    }
    try {
        // The name the next input would have.
        device.Get_Value(0, "value" + std::to_string(std::size(kInputFacts) + 1));
        Require(false, "an unknown value name is refused");
    } catch (const std::out_of_range&) {
    }
}

void RunRound(QZ_AC_PDU& device) {
    try {
        device.process(0, false);
    } catch (const std::exception&) {
        return;
    }
    QueryValues(device);
}

}  // namespace

void RunSettingsInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    qz::host::ResetRuntime();
    qz::host::SetRecording(false);
    std::filesystem::remove_all("ini");

    const std::string text = TextOf(data + 1, size - 1);
    const std::size_t separator = text.find(kSeparator);
    if (separator != std::string::npos) {
        PlaceThresholdFile(data[0], text.substr(separator + sizeof kSeparator - 1));
    }
    const Json::Value settings = ParseDocument(text.substr(0, separator));

    auto device = std::make_unique<QZ_AC_PDU>();
    try {
        device->Init(std::weak_ptr<VQTController>(), kDataId, MemberOf(settings, "host"));
    } catch (const std::exception&) {
        // The stand-in host refuses tables it cannot read; the device goes on
        // without them.
    }
    for (int pass = 0; pass < 2; ++pass) {
        try {
            device->InitSetting(settings);
        } catch (const std::exception&) {
        }
        RunRound(*device);
        RunRound(*device);
    }
}

}  // namespace qz::fuzz
