#pragma once

#include <string>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "framework/vqt_di_device.h"

namespace qz::bench {

// The local time, as second_clock::local_time() gives it, built from
// localtime_r's offset to UTC without the checked date constructor, in
// time_t's own width.
boost::posix_time::ptime LocalTimeNow();

// The floor of a poll round: a device whose round does only what a round of
// the plug-in's device must do, with the cheapest code that does it. Three
// ReadDi; the four lines (one per input and "rvSize is 0"), each built in a
// local buffer (fixed texts as copies of their known length, single digits
// directly) and handed to std::cout with one write and one flush; the
// time stamp of the local time; the record's bytes; SendSP, Reset,
// DoBatchCheckThreshold and SaveDeviceHistory and, in operator mode 1, the
// three supply alarms' CheckThresholdBool. Its bytes and host calls are
// those of a round of the plug-in with the default channels (1, 2, 3) and
// alarm levels (0).
class RequiredWorkDevice : public VQTDIDevice {
public:
    explicit RequiredWorkDevice(int mode);

    unsigned char process(char command, bool force) override;
    bool LoadFromCache(const unsigned char*, int) override { return false; }

private:
    int mode_;
    unsigned char record_[14] = {};
    unsigned short check_seq_ = 1;
    const std::string alarm_text_ = "1";
    const std::string alarm_ids_[3] = {"40F4F0101001", "40F4F0201001", "40F4F0301001"};
    const std::string alarm_names_[3] = {"市电供电状态", "油机供电状态", "开关电源空开状态"};
};

}  // namespace qz::bench
