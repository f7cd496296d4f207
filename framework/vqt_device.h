#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>
#include <json/value.h>

#include "framework/device_interface.h"

// The controller that owns the devices. The plug-in only ever holds it
// through the weak pointer that the host hands to Init.
class QZ_HOST_API VQTController;

// The host's 7-byte time stamp, stored by the plug-in as an opaque image.
struct __attribute__((packed)) ttime_t {
    std::uint16_t year;  // little-endian on the controller
    std::uint8_t month;
    std::uint8_t day;
    std::uint8_t hour;
    std::uint8_t minute;
    std::uint8_t second;
};
static_assert(sizeof(ttime_t) == 7 && alignof(ttime_t) == 1, "ttime_t is a 7-byte packed image");

// Converts a local time into the host's time stamp.
QZ_HOST_API ttime_t get_ttime(boost::posix_time::ptime time);

// One rule check that the host's check operations queue during a round and
// the batch check consumes. The plug-in only empties the queue.
struct QZ_HOST_API rule_value {
    int kind = 0;
    std::string signal_id;
    std::string alarm_id;
    std::string signal_name;
    std::string description;
    float value = 0.0f;
    int level = 0;
    bool active = false;
};

// Host base class of every device. Its out-of-line operations live in the
// host process; the members are declared exactly as the host declares them,
// because the inline destructor below is compiled into the plug-in.
//
// Threads: the host calls a device's operations from its poll thread; the
// plug-in takes none of the host's locks.
class QZ_HOST_API VQTVDevice : public VDeviceInterface,
                               public std::enable_shared_from_this<VQTVDevice> {
public:
    // Change-of-value reporting settings of one analog signal.
    struct BAOSetting {
        bool absolute_enabled = false;
        float absolute_change;          // in the value's own unit
        bool percentage_enabled = false;
        float percentage;               // per cent of the last reported value
        bool period_enabled = false;
        float period_minutes;
        std::uint32_t last_report_time;  // seconds since the epoch
        float last_reported_value;
    };

    // One alert the host keeps for its own upload.
    struct pi_alert_ {
        std::string alarm_id;
        std::string description;
        std::uint32_t raised_at = 0;
        int level = 0;
        bool active = false;
    };

    VQTVDevice();

    int DeviceIoControl(int code, const void* in, int in_size, void* out, int out_size,
                        int& returned) override;

    virtual ~VQTVDevice() {}

    // Starts a new round of the host's check bookkeeping.
    virtual void Reset();
    // Initialisation of a virtual (child) device under a parent.
    virtual bool InitV(VQTVDevice* parent, unsigned int data_id, const Json::Value& config);
    // Initialisation under the controller; sets the data id.
    virtual bool Init(std::weak_ptr<VQTController> controller, unsigned int data_id,
                      const Json::Value& config);
    // The host's own settings handling; called last by every override.
    virtual bool InitSetting(const Json::Value& settings);
    virtual bool IsSupportDevice(const std::string& device_type) const;
    virtual std::shared_ptr<VQTVDevice> GetChildVDevice(unsigned int /*index*/) {
        return std::shared_ptr<VQTVDevice>();
    }
    virtual std::vector<std::shared_ptr<VQTVDevice>> GetAllChildVDevices() {
        return std::vector<std::shared_ptr<VQTVDevice>>();
    }
    // Publishes a record of the given type id for upload.
    virtual bool SendSP(int type_id, const unsigned char* data, unsigned int length, bool delayed);
    virtual bool SendDelayData(int type_id);
    virtual bool SendDoData(int channel, char level);
    // Raw level of a digital input channel.
    virtual int ReadDi(int channel);
    virtual float ReadAi(int channel);
    virtual float Get_SP_Value(unsigned int index, const std::string& name);

    // Analog threshold check of one value.
    bool CheckThreshold(const std::string& check_id, const std::string& signal_name,
                        const float& value, int kind);
    // Two-state alarm check: the host raises, keeps or clears the alarm named
    // by the two identifiers from the state it is handed.
    bool CheckThresholdBool(int level, const std::string& signal_id, const std::string& alarm_id,
                            const std::string& text, const std::string& description, bool active,
                            unsigned short sequence);
    // Reports an analog value on change.
    bool CheckAOReport(const std::string& signal_id, float value);
    // Submits the round's queued rule checks; true when an alarm changed.
    bool DoBatchCheckThreshold(const std::vector<rule_value>& values);
    // Appends a record to the device's history.
    bool SaveDeviceHistory(const unsigned char* data, unsigned int length);

protected:
    std::map<std::string, BAOSetting> bao_settings_;
    std::uint16_t threshold_seq_;
    boost::posix_time::ptime update_time_;
    std::uint32_t poll_count_;
    std::uint32_t fail_count_;
    bool data_ready_;
    std::vector<rule_value> rule_values_;
    std::vector<boost::shared_ptr<pi_alert_>> alerts_;
    boost::mutex host_mutex_;
    std::map<std::string, bool> signal_enabled_;
    std::weak_ptr<VQTController> controller_;
    unsigned int parent_id_;
    bool online_;
    bool alarm_changed_;
    int comm_state_;
    std::uint32_t last_send_time_;
    std::map<std::string, float> last_values_;
    std::vector<std::string> signal_ids_;
    std::map<std::string, float> signal_ratios_;
    std::vector<std::string> ai_ids_;
    std::vector<std::string> di_ids_;
    std::vector<std::string> do_ids_;
    std::map<std::string, int> alarm_levels_;
    std::map<std::string, float> alarm_thresholds_;
    unsigned char process_status_;
};
