#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>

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

// Converts a local time into the host's time stamp. Called by the plug-in
// once per round on the poll thread, before the record is published; an
// exception passes through and ends the round there.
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
// The order of calls, the threads and what a failure does are those of
// device_interface.h: the host configures and polls a device from its poll
// thread and may query values from any thread. The plug-in calls the host's
// operations below only on the thread of the host's call it is serving, and
// takes none of the host's locks.
class QZ_HOST_API VQTVDevice : public VDeviceInterface,
                               public std::enable_shared_from_this<VQTVDevice> {
public:
    // Change-of-value reporting settings of one analog signal.
    struct BAOSetting {
        bool absolute_enabled = false;
        float absolute_change;  // in the value's own unit
        bool percentage_enabled = false;
        float percentage;  // per cent of the last reported value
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

    // The host's; runs inside create() on the host's thread, and an
    // exception passes through create() with the storage freed.
    VQTVDevice();

    // The host's answer to control requests, from a thread of its choosing.
    int DeviceIoControl(int code, const void* in, int in_size, void* out, int out_size,
                        int& returned) override;

    // The host deletes every device through this, once no call to it is
    // running; cannot fail.
    virtual ~VQTVDevice() {}

    // Starts a new round of the host's check bookkeeping. Called by the
    // plug-in through the virtual table once per round, after the record is
    // published, on the poll thread; an exception ends the round there.
    virtual void Reset();
    // Initialisation of a virtual (child) device under a parent. Called by
    // the host for child devices only, which this library has none of.
    virtual bool InitV(VQTVDevice* parent, unsigned int data_id, const Json::Value& config);
    // Initialisation under the controller; sets the data id. Called by the
    // host on the poll thread after create() and before InitSetting; a
    // failure is the host's own to handle.
    virtual bool Init(std::weak_ptr<VQTController> controller, unsigned int data_id,
                      const Json::Value& config);
    // The host's own settings handling. Called by the host on the poll
    // thread between rounds; every override calls this last and returns its
    // result, and an exception passes through to the host with the rules
    // already stored.
    virtual bool InitSetting(const Json::Value& settings);
    // Called by the host, from a thread of its choosing, when it matches
    // configured devices; the host's version serves.
    virtual bool IsSupportDevice(const std::string& device_type) const;
    // Called by the host from any thread; a device of this library has no
    // child devices, so these answer empty and cannot fail.
    virtual std::shared_ptr<VQTVDevice> GetChildVDevice(unsigned int /*index*/) {
        return std::shared_ptr<VQTVDevice>();
    }
    virtual std::vector<std::shared_ptr<VQTVDevice>> GetAllChildVDevices() {
        return std::vector<std::shared_ptr<VQTVDevice>>();
    }
    // Publishes a record of the given type id for upload. Called by the
    // plug-in, bound directly, once per round on the poll thread; an
    // exception ends the round before its checks and its history.
    virtual bool SendSP(int type_id, const unsigned char* data, unsigned int length, bool delayed);
    // The host's; the plug-in never calls these two.
    virtual bool SendDelayData(int type_id);
    virtual bool SendDoData(int channel, char level);
    // Raw level of a digital input channel. Called by the plug-in, bound
    // directly, once per input and round on the poll thread; an exception
    // ends the round before anything of it is published.
    virtual int ReadDi(int channel);
    // The host's; the plug-in calls neither ReadAi nor Get_SP_Value.
    virtual float ReadAi(int channel);
    virtual float Get_SP_Value(unsigned int index, const std::string& name);

    // Analog threshold check of one value; queues a rule_value. Called by the
    // plug-in for each AI rule of a mode-1 round, on the poll thread under
    // the rule lock; an exception ends the round, and what is queued waits
    // for the next round's batch check.
    bool CheckThreshold(const std::string& check_id, const std::string& signal_name,
                        const float& value, int kind);
    // Two-state alarm check: the host raises, keeps or clears the alarm named
    // by the two identifiers from the state it is handed. Called by the
    // plug-in every round on the poll thread for the driver's alarms and,
    // under the rule lock, for the comparison rules and the bands; an
    // exception ends the round there.
    bool CheckThresholdBool(int level, const std::string& signal_id, const std::string& alarm_id,
                            const std::string& text, const std::string& description, bool active,
                            unsigned short sequence);
    // Reports an analog value on change. Called by the plug-in when a mode-1
    // round finds a report due, on the poll thread under the rule lock; an
    // exception ends the round, and the report stays due.
    bool CheckAOReport(const std::string& signal_id, float value);
    // Submits the round's queued rule checks; true when an alarm changed.
    // Called by the plug-in once per round after the checks, on the poll
    // thread; an exception ends the round with the queue kept.
    bool DoBatchCheckThreshold(const std::vector<rule_value>& values);
    // Appends a record to the device's history. Called by the plug-in once
    // per round after the batch check, on the poll thread; an exception ends
    // the round with the queue kept.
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
