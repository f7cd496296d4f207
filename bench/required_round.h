#pragma once

#include <iterator>
#include <string>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "drivers/qz_ac_pdu/qz_ac_pdu_data.h"
#include "drivers/qz_ac_pdu/qz_ac_pdu_facts.h"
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
    static_assert(std::size(kInputFacts) == 3, "one alarm id and text per input");
    unsigned char record_[sizeof(QZ_AC_PDU_Data_t)] = {};
    unsigned short check_seq_ = 1;
    const std::string alarm_text_ = "1";
    const std::string alarm_ids_[3] = {kInputFacts[0].alarm_id, kInputFacts[1].alarm_id,
                                       kInputFacts[2].alarm_id};
    const std::string alarm_names_[3] = {kInputFacts[0].alarm_text, kInputFacts[1].alarm_text,
                                         kInputFacts[2].alarm_text};
};

}  // namespace qz::bench
