#include "drivers/qz_ac_pdu/qz_ac_pdu.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "drivers/qz_ac_pdu/qz_ac_pdu_lines.h"
#include "unidata/local_time.h"
#include "unidata/log_line.h"
#include "unidata/operator_mode.h"
#include "unidata/settings_text.h"

struct QZ_AC_PDU::Input {
    const InputFacts& facts;
    int QZ_AC_PDU::*channel;
    std::uint8_t QZ_AC_PDU::*status;
    std::uint8_t QZ_AC_PDU::*mode;
    // Its length is part of its type, so its copy into a line has a fixed
    // length; all three labels are as long.
    const char (&log_label)[sizeof kSampleLabels[0]];
};

// The class holds three inputs' members, one row each.
static_assert(std::size(kInputFacts) == 3, "one row of members per input");

// In the order of kInputFacts.
const QZ_AC_PDU::Input QZ_AC_PDU::kInputs[std::size(kInputFacts)] = {
    {kInputFacts[0], &QZ_AC_PDU::di1_, &QZ_AC_PDU::di1_value_, &QZ_AC_PDU::di1_mode_,
     kSampleLabels[0]},
    {kInputFacts[1], &QZ_AC_PDU::di2_, &QZ_AC_PDU::di2_value_, &QZ_AC_PDU::di2_mode_,
     kSampleLabels[1]},
    {kInputFacts[2], &QZ_AC_PDU::di3_, &QZ_AC_PDU::di3_value_, &QZ_AC_PDU::di3_mode_,
     kSampleLabels[2]},
};

namespace {

// Values older than this are refused.
constexpr std::int64_t kMaxDataAgeSeconds = 60;

// A contact is in alarm (status 0) exactly when its level equals the
// configured alarm level.
std::uint8_t StatusOf(std::uint8_t level, std::uint8_t alarm_level) {
    return level == alarm_level ? 0 : 1;
}

// The text every supply alarm's check is given.
constexpr char kCheckText[] = "1";

// The texts of the supply alarms' host checks, in the order of kInputFacts.
// The host takes them as strings, and the alarm texts are too long for a
// string's inline buffer, so they are made once, by the first round that
// reports them, and shared by the devices: loading the plug-in makes
// nothing, and a round makes none of them again. They are never destroyed,
// so that a round that a host runs from its exit handlers still has them.
struct SupplyAlarmTexts {
    struct Alarm {
        std::string id;
        std::string text;
    };

    // Each text made whole and moved in, so that its block is as long as
    // the text (assign would grow an empty string's capacity by doubling).
    SupplyAlarmTexts() : check_text(kCheckText) {
        for (std::size_t i = 0; i < std::size(kInputFacts); ++i) {
            alarms[i] = {kInputFacts[i].alarm_id, kInputFacts[i].alarm_text};
        }
    }

    std::array<Alarm, std::size(kInputFacts)> alarms;
    std::string check_text;
};

const SupplyAlarmTexts& SupplyAlarms() {
    // Made in static storage by the first call, behind the guard of a static
    // pointer, which has no destructor to register: a call whose texts
    // cannot be made leaves the next call to try again.
    alignas(SupplyAlarmTexts) static unsigned char storage[sizeof(SupplyAlarmTexts)];
    static const SupplyAlarmTexts* const texts = new (storage) SupplyAlarmTexts();
    return *texts;
}

// One place that builds and throws a value query's refusal.
[[noreturn]] void Refuse(const char* reason) { throw std::out_of_range(reason); }

// The held state of input `input`, which has a delay or a change pending:
// the clock is read at most once a round (`now` is -1 until then), and the
// delay's event is logged. Out of line, so that the round of inputs with
// neither keeps a small frame: under -Os the delay line's buffer and the
// registers it needs would otherwise be set up in every round.
[[gnu::noinline]] bool HeldThroughDelay(AlarmDelay& delay, std::size_t input, bool condition,
                                        std::int64_t& now) {
    if (now < 0) now = MonotonicMilliseconds();
    const AlarmDelay::Step held = delay.Update(condition, now);
    if (held.event != AlarmDelay::Event::kNone) {
        LogAlarmDelay(InputSetting(input, SettingKind::kChannel).key, held);
    }
    return held.active;
}

}  // namespace

// The mode bytes start at 0: the host reports levels 0 and 1, so a contact
// whose level was never configured is in alarm while it reads 0 (a dry
// contact that is closed while its supply is present).
QZ_AC_PDU::QZ_AC_PDU()
    : check_seq_(1),
      di1_(static_cast<int>(InputSetting(0, SettingKind::kChannel).default_value)),
      di2_(static_cast<int>(InputSetting(1, SettingKind::kChannel).default_value)),
      di3_(static_cast<int>(InputSetting(2, SettingKind::kChannel).default_value)),
      di1_value_(1),
      di2_value_(1),
      di3_value_(1),
      di1_mode_(0),
      di2_mode_(0),
      di3_mode_(0) {
    device_type_ = kQzAcPduDeviceType;
}

bool QZ_AC_PDU::InitSetting(const Json::Value& settings) {
    const Json::Value* app = FindMember(settings, kAppSettingKey);
    if (app != nullptr && app->isObject()) {
        for (const SettingFacts& setting : kSettings) {
            if (setting.input == kDeviceSetting) continue;  // the engine reads it
            const std::optional<long long> taken = TakenSetting(*app, setting);
            if (!taken) continue;
            const long long value = *taken;
            const auto input = static_cast<std::size_t>(setting.input);
            switch (setting.kind) {
                case SettingKind::kChannel:
                    this->*kInputs[input].channel = static_cast<int>(value);
                    break;
                case SettingKind::kLevel:
                    this->*kInputs[input].mode = static_cast<std::uint8_t>(value);
                    break;
                case SettingKind::kAlarmDelay:
                    alarm_delays_[input].SetAlarmDelay(static_cast<int>(value));
                    break;
                case SettingKind::kClearDelay:
                    alarm_delays_[input].SetClearDelay(static_cast<int>(value));
                    break;
                case SettingKind::kOperatorMode:
                    break;
            }
        }
    }
    return UniDataDevice::InitSetting(settings);
}

// Input by input: a fault in a later input leaves the earlier ones latched,
// in the record and logged alike.
unsigned char QZ_AC_PDU::process(char, bool) {
    for (const Input& input : kInputs) {
        const int channel = this->*input.channel;
        // The host's own reading, called by name and not through the virtual
        // table, so that no override in the class chain stands in for it.
        const auto level = static_cast<std::uint8_t>(VQTVDevice::ReadDi(channel));
        const std::uint8_t mode = this->*input.mode;
        const std::uint8_t status = StatusOf(level, mode);
        this->*input.status = status;
        {
            RecordLockGuard lock(record_lock_);
            reinterpret_cast<unsigned char*>(&data_)[input.facts.record_offset] = status;
        }
        LogPieces(input.log_label, channel, kSampleLevel, unsigned{level}, kSampleMode,
                  unsigned{mode}, kSampleStatus, unsigned{status});
    }
    RoundDone();
    return process_status_;
}

float QZ_AC_PDU::Get_Value(unsigned int, const std::string& name) const {
    const Input* found = nullptr;
    for (const Input& input : kInputs) {
        if (name == input.facts.value_name) {
            found = &input;
            break;
        }
    }
    // The lock covers the copies only: the clock is read after it is free.
    bool ready;
    boost::posix_time::ptime updated;
    std::uint8_t status = 0;
    {
        RecordLockGuard lock(record_lock_);
        ready = data_ready_;
        updated = update_time_;
        if (found != nullptr) status = RecordBytes()[found->facts.record_offset];
    }
    if (!ready) Refuse("数据未就绪");
    const boost::posix_time::time_duration age = LocalTimeNow() - updated;
    const std::int64_t age_seconds = age.ticks() / age.ticks_per_second();
    if (age_seconds > kMaxDataAgeSeconds) Refuse("数据已超时");
    if (found == nullptr) Refuse("错误的索引号");
    return static_cast<float>(status);
}

void QZ_AC_PDU::RunCheckThreshold() {
    // Before anything of the round changes: a first round whose texts cannot
    // be made leaves the held states and the numbers as they were.
    const SupplyAlarmTexts& texts = SupplyAlarms();
    // The clock is read at most once a round, and only for an input with a
    // delay or a change pending; an input with neither follows its contact.
    std::int64_t now = -1;
    // The number is used up before the host sees it, so a check that throws
    // does not hand its number to the next round.
    for (std::size_t i = 0; i < std::size(kInputs); ++i) {
        AlarmDelay& delay = alarm_delays_[i];
        const bool condition = this->*kInputs[i].status == 0;
        const bool active =
            delay.Timed() ? HeldThroughDelay(delay, i, condition, now) : delay.Follow(condition);
        const auto seq = static_cast<unsigned short>(check_seq_++);
        const SupplyAlarmTexts::Alarm& alarm = texts.alarms[i];
        CheckThresholdBool(1, alarm.id, alarm.id, texts.check_text, alarm.text, active, seq);
    }
}
