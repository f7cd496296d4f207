// Fuzz input: a cached record of any length.

#include <cstring>
#include <exception>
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

constexpr int kRecordLength = sizeof(QZ_AC_PDU_Data_t);

std::unique_ptr<QZ_AC_PDU> NewDevice() {
    auto device = std::make_unique<QZ_AC_PDU>();
    device->Init(std::weak_ptr<VQTController>(), 17, Json::Value());
    return device;
}

bool RefusedAsNotReady(const QZ_AC_PDU& device, const char* name) {
    try {
        device.Get_Value(0, name);
    } catch (const std::out_of_range& refusal) {
        return std::strcmp(refusal.what(), "数据未就绪") == 0;
    }
    return false;
}

// After a load of `length` bytes that returned `taken`: a record is taken
// exactly when it is as long as the record, and then each input's status
// byte is served.
void CheckLoad(const QZ_AC_PDU& device, const std::uint8_t* record, int length, bool taken) {
    Require(taken == (length == kRecordLength), "LoadFromCache takes exactly a record's length");
    for (const InputFacts& input : kInputFacts) {
        if (taken) {
            Require(device.Get_Value(0, input.value_name) ==
                        static_cast<float>(record[input.record_offset]),
                    "a taken record's status bytes are served");
        } else {
            Require(RefusedAsNotReady(device, input.value_name),
                    "a refused record leaves the device not ready");
        }
    }
}

// A sampled round replaces the cached statuses with the latched ones.
void CheckRound(QZ_AC_PDU& device) {
    try {
        device.process(0, false);
    } catch (const std::exception&) {
        return;
    }
    for (const InputFacts& input : kInputFacts) {
        const float value = device.Get_Value(0, input.value_name);
        Require(value == 0.0f || value == 1.0f, "a sampled value is a status 0 or 1");
    }
}

}  // namespace

void RunCacheInput(const std::uint8_t* data, std::size_t size) {
    qz::host::ResetRuntime();
    qz::host::SetRecording(false);
    const int length = static_cast<int>(size);

    auto by_pointer = NewDevice();
    CheckLoad(*by_pointer, data, length, by_pointer->LoadFromCache(data, length));
    CheckRound(*by_pointer);

    // The form the host calls with its cache file's contents.
    auto by_text = NewDevice();
    VQTVDevice& host_view = *by_text;
    CheckLoad(*by_text, data, length, host_view.LoadFromCache(TextOf(data, size)));
    CheckRound(*by_text);

    // A length taken from the input itself, negative ones included, as long
    // as the bytes it claims are there.
    if (size >= sizeof(std::int32_t)) {
        std::int32_t claimed = 0;
        std::memcpy(&claimed, data, sizeof claimed);
        if (claimed <= length) {
            auto by_claim = NewDevice();
            CheckLoad(*by_claim, data, claimed, by_claim->LoadFromCache(data, claimed));
            CheckRound(*by_claim);
        }
    }
}

}  // namespace qz::fuzz
