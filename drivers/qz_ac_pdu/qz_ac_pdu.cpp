#include "drivers/qz_ac_pdu/qz_ac_pdu.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "unidata/local_time.h"
#include "unidata/log_line.h"
#include "unidata/settings_text.h"

struct QZ_AC_PDU::Input {
    const char* channel_key;
    const char* mode_key;
    int QZ_AC_PDU::*channel;
    std::uint8_t QZ_AC_PDU::*status;
    std::uint8_t QZ_AC_PDU::*mode;
    std::size_t record_offset;
    std::string_view log_label;  // its length is known before any round
    const char* value_name;
    const char* alarm_id;
    const char* alarm_text;
};

using std::string_view_literals::operator""sv;

// In sampling order, which is also the order of the supply alarms.
const QZ_AC_PDU::Input QZ_AC_PDU::kInputs[3] = {
    {"di1", "di1_mode", &QZ_AC_PDU::di1_, &QZ_AC_PDU::di1_value_, &QZ_AC_PDU::di1_mode_,
     offsetof(QZ_AC_PDU_Data_t, value1), "QZ_AC_PDU::process di1_:"sv, "value1", "40F4F0101001",
     "市电供电状态"},
    {"di2", "di2_mode", &QZ_AC_PDU::di2_, &QZ_AC_PDU::di2_value_, &QZ_AC_PDU::di2_mode_,
     offsetof(QZ_AC_PDU_Data_t, value2), "QZ_AC_PDU::process di2_:"sv, "value2", "40F4F0201001",
     "油机供电状态"},
    {"di3", "di3_mode", &QZ_AC_PDU::di3_, &QZ_AC_PDU::di3_value_, &QZ_AC_PDU::di3_mode_,
     offsetof(QZ_AC_PDU_Data_t, value3), "QZ_AC_PDU::process di3_:"sv, "value3", "40F4F0301001",
     "开关电源空开状态"},
};

namespace {

// Values older than this are refused.
constexpr std::int64_t kMaxDataAgeSeconds = 60;

// A contact is in alarm (status 0) exactly when its level equals the
// configured alarm level.
std::uint8_t StatusOf(std::uint8_t level, std::uint8_t alarm_level) {
    return level == alarm_level ? 0 : 1;
}

}  // namespace

// The mode bytes start at 0: the host reports levels 0 and 1, so a contact
// whose level was never configured is in alarm while it reads 0 (a dry
// contact that is closed while its supply is present).
QZ_AC_PDU::QZ_AC_PDU()
    : check_seq_(1),
      di1_(1),
      di2_(2),
      di3_(3),
      di1_value_(1),
      di2_value_(1),
      di3_value_(1),
      di1_mode_(0),
      di2_mode_(0),
      di3_mode_(0) {
    device_type_ = "qz_ac_pdu";
}

bool QZ_AC_PDU::InitSetting(const Json::Value& settings) {
    const Json::Value* app = FindMember(settings, "appSetting");
    if (app != nullptr && app->isObject()) {
        for (const Input& input : kInputs) {
            if (auto channel = MemberInt(*app, input.channel_key, "appSetting")) {
                this->*input.channel = *channel;
            }
            if (auto mode = MemberInt(*app, input.mode_key, "appSetting")) {
                this->*input.mode = *mode != 0 ? 1 : 0;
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
        const auto level = static_cast<std::uint8_t>(VQTVDevice::ReadDi(channel));
        const std::uint8_t mode = this->*input.mode;
        const std::uint8_t status = StatusOf(level, mode);
        this->*input.status = status;
        {
            std::lock_guard<std::mutex> lock(record_mutex_);
            reinterpret_cast<unsigned char*>(&data_)[input.record_offset] = status;
        }
        (LogLine() << input.log_label << channel << " read_value:" << unsigned{level}
                   << " mode:" << unsigned{mode} << " value:" << unsigned{status})
            .Emit();
    }
    RoundDone();
    return process_status_;
}

float QZ_AC_PDU::Get_Value(unsigned int, const std::string& name) const {
    std::lock_guard<std::mutex> lock(record_mutex_);
    if (!data_ready_) throw std::out_of_range("数据未就绪");
    const boost::posix_time::time_duration age = LocalTimeNow() - update_time_;
    const std::int64_t age_seconds = age.ticks() / age.ticks_per_second();
    if (age_seconds > kMaxDataAgeSeconds) throw std::out_of_range("数据已超时");
    for (const Input& input : kInputs) {
        if (name == input.value_name) {
            return static_cast<float>(RecordBytes()[input.record_offset]);
        }
    }
    throw std::out_of_range("错误的索引号");
}

void QZ_AC_PDU::RunCheckThreshold() {
    if (b_mode_ != kModeUnicom) return;
    // The host's check takes texts; build them once rather than every round
    // (the alarm texts are too long for a string's inline buffer).
    struct AlarmTexts {
        std::string id;
        std::string text;
    };
    static const AlarmTexts kAlarms[3] = {{kInputs[0].alarm_id, kInputs[0].alarm_text},
                                          {kInputs[1].alarm_id, kInputs[1].alarm_text},
                                          {kInputs[2].alarm_id, kInputs[2].alarm_text}};
    static const std::string kText = "1";
    // The number is used up before the host sees it, so a check that throws
    // does not hand its number to the next round.
    for (int i = 0; i < 3; ++i) {
        const auto seq = static_cast<unsigned short>(check_seq_++);
        CheckThresholdBool(1, kAlarms[i].id, kAlarms[i].id, kText, kAlarms[i].text,
                           this->*kInputs[i].status == 0, seq);
    }
}
