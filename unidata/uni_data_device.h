#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include <json/value.h>
#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "framework/vqt_device.h"
#include "unidata/ai_rule_evaluation.h"
#include "unidata/alarm_rule_evaluation.h"
#include "unidata/band_evaluation.h"
#include "unidata/band_threshold_settings.h"
#include "unidata/local_time.h"
#include "unidata/log_line.h"
#include "unidata/mobile_threshold_settings.h"
#include "unidata/operator_mode.h"
#include "unidata/record_lock.h"
#include "unidata/rule_tables.h"
#include "unidata/threshold_file.h"
#include "unidata/threshold_file_loader.h"

// A device whose whole state is one fixed-size binary record of type Data,
// published to the host under TypeId every round. It owns the record, the
// operator mode, the rule tables that InitSetting fills and every round
// evaluates, and the current values that a driver's GenJsonData provides.
//
// Data must be trivially copyable with a 32-bit `data_id` and a `ttime`
// field of type ttime_t; the fields between them are the driver's.
template <typename Data, typename Base, int TypeId>
class UniDataDevice : public Base {
    static_assert(std::is_trivially_copyable<Data>::value, "the record is copied as bytes");
    static_assert(sizeof(Data::data_id) == 4 && sizeof(Data::ttime) == sizeof(ttime_t),
                  "the record carries a 32-bit data id and the host's time stamp");

public:
    UniDataDevice() {
        std::memset(&data_, 0, sizeof(Data));
        b_mode_ = kInitialOperatorMode;
    }
    ~UniDataDevice() override {}

    // Hands the record back after a restart. Accepts exactly one record's
    // worth of bytes; anything else is refused without touching the device,
    // so a torn cache can never half-overwrite live values. A taken record
    // completes a round of its own: it is time-stamped, published, checked
    // and saved like a sampled one.
    bool LoadFromCache(const unsigned char* data, int length) override {
        if (length != static_cast<int>(sizeof(Data))) return false;
        {
            RecordLockGuard lock(record_lock_);
            std::memcpy(&data_, data, sizeof(Data));
            this->data_ready_ = true;
        }
        this->RoundDone();
        return true;
    }

    // Ends every poll round. The values are ready and their time is set
    // before the host's time stamp is asked for, so a failing stamp still
    // leaves the round's sample answerable.
    void RoundDone() override {
        const boost::posix_time::ptime now = LocalTimeNow();
        {
            RecordLockGuard lock(record_lock_);
            this->data_ready_ = true;
            this->update_time_ = now;
        }
        const ttime_t stamp = get_ttime(now);
        // Outside the lock: value queries never read the stamp.
        std::memcpy(reinterpret_cast<unsigned char*>(&data_) + offsetof(Data, ttime), &stamp,
                    sizeof stamp);
        VQTVDevice::SendSP(TypeId, RecordBytes(), sizeof(Data), false);
        this->Reset();
        this->threshold_seq_ = 1;
        this->alarm_changed_ = false;
        // The mode's facts are looked up once a round.
        const OperatorModeFacts& facts = FactsOf(b_mode_);
        if (facts.driver_checks) RunCheckThreshold();
        EvaluateRules(facts.evaluated);
        LogPieces("rvSize is ", this->rule_values_.size());
        if (this->DoBatchCheckThreshold(this->rule_values_)) this->alarm_changed_ = true;
        this->SaveDeviceHistory(RecordBytes(), sizeof(Data));
        this->rule_values_.clear();
    }

    // Loads the operator mode and the rules, then hands the settings to the
    // host's own handling, whose result is returned.
    bool InitSetting(const Json::Value& settings) override {
        const std::uint32_t data_id = this->DataId();
        {
            RecordLockGuard lock(record_lock_);
            std::memcpy(reinterpret_cast<unsigned char*>(&data_) + offsetof(Data, data_id),
                        &data_id, sizeof data_id);
        }
        if (std::optional<int> mode = ReadOperatorMode(settings)) {
            b_mode_ = *mode;
            (LogLine() << "InitSetting " << data_id << " b_mode_:" << b_mode_).Emit();
        }
        if (const std::unique_ptr<ThresholdFile> file =
                LoadThresholdFile(data_id, this->DeviceType(), b_mode_)) {
            std::lock_guard<std::mutex> lock(rules_mutex_);
            file->Store(b_mode_, ai_rules_, alarm_rules_);
            PrintAiListing(data_id, ai_rules_);
        }
        switch (FactsOf(b_mode_).settings_form) {
            case SettingsForm::kMobile: {
                std::lock_guard<std::mutex> lock(rules_mutex_);
                LoadMobileThresholdSettings(settings, data_id, alarm_name_, alarm_desc_,
                                            this->alarm_levels_, this->alarm_thresholds_);
                break;
            }
            case SettingsForm::kBands: {
                BandTables bands = LoadBandThresholdSettings(settings);
                std::lock_guard<std::mutex> lock(rules_mutex_);
                up_thresholds_.swap(bands.up);
                up2_thresholds_.swap(bands.up2);
                low_thresholds_.swap(bands.low);
                low2_thresholds_.swap(bands.low2);
                break;
            }
            case SettingsForm::kNone:
                break;
        }
        return VQTVDevice::InitSetting(settings);
    }

    // The driver's own checks of a round, run before the rules of the mode
    // in the modes whose facts name them.
    virtual void RunCheckThreshold() {}

    // Fills json_data_ with the current values by data name, before the
    // rules of modes 1, 3 and 5 are evaluated.
    virtual void GenJsonData() {}

    using VQTVDevice::CheckAOReport;

    // Reports `value` on change under the setting of `signal_id`, starting
    // from a copy of the setting of `fallback_id`; true when it reported.
    bool CheckAOReport(const std::string& fallback_id, const std::string& signal_id, float value) {
        return ReportOnChange(fallback_id, signal_id, value, this->bao_settings_, *this);
    }

    // Evaluates one band of every signal (true: an upper band).
    void CheckSignalThresholdMap(BandMap& band, bool upper) {
        ::CheckSignalThresholdMap(band, upper, json_data_, *this);
    }

protected:
    const unsigned char* RecordBytes() const {
        return reinterpret_cast<const unsigned char*>(&data_);
    }

    Data data_;
    int b_mode_;
    AlarmTexts alarm_desc_;
    AlarmTexts alarm_name_;
    AlarmRules alarm_rules_;
    BandMap up_thresholds_;
    BandMap up2_thresholds_;
    BandMap low_thresholds_;
    BandMap low2_thresholds_;
    std::mutex rules_mutex_;
    Json::Value json_data_;
    AiRules ai_rules_;
    // Guards the record, data_ready_ and update_time_ against value queries
    // from another thread; never held while a host operation runs.
    mutable RecordLock record_lock_;

private:
    // The tables change only in InitSetting, which never overlaps a round,
    // so an empty table of AI or ALARM rules is seen as such without the rule
    // lock, and a round with none takes no lock for them.
    void EvaluateRules(EvaluatedRules evaluated) {
        switch (evaluated) {
            case EvaluatedRules::kAiRules: {
                GenJsonData();
                if (ai_rules_.empty()) break;
                std::lock_guard<std::mutex> lock(rules_mutex_);
                EvaluateAiRules(ai_rules_, json_data_, this->bao_settings_, *this);
                break;
            }
            case EvaluatedRules::kAlarmRules: {
                GenJsonData();
                if (alarm_rules_.empty()) break;
                std::lock_guard<std::mutex> lock(rules_mutex_);
                EvaluateAlarmRules(alarm_rules_, json_data_, this->alarm_levels_,
                                   this->alarm_thresholds_, alarm_name_, alarm_desc_, *this);
                break;
            }
            case EvaluatedRules::kBands: {
                GenJsonData();
                std::lock_guard<std::mutex> lock(rules_mutex_);
                CheckSignalThresholdMap(up_thresholds_, true);
                CheckSignalThresholdMap(up2_thresholds_, true);
                CheckSignalThresholdMap(low_thresholds_, false);
                CheckSignalThresholdMap(low2_thresholds_, false);
                break;
            }
            case EvaluatedRules::kNone:
                break;
        }
    }
};
