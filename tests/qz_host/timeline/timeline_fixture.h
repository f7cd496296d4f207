#pragma once

#include <iterator>
#include <string>
#include <vector>

#include "drivers/qz_ac_pdu/alarm_delay.h"
#include "drivers/qz_ac_pdu/qz_ac_pdu_facts.h"
#include "tests/qz_host/timeline/svg_document.h"

namespace qz::test {

// An alarm bar of a timeline picture, as its data- attributes give it.
struct DrawnBar {
    std::string device;
    std::string lane;  // "input 1" to "input 3", or "other"
    std::string alarm_id;
    std::string raised;
    std::string cleared;  // "end" for an alarm still raised

    bool operator==(const DrawnBar& other) const {
        return device == other.device && lane == other.lane && alarm_id == other.alarm_id &&
               raised == other.raised && cleared == other.cleared;
    }
};

std::vector<DrawnBar> DrawnBars(const XmlElement& svg);

// Where a picture puts a round across its width, from the scale its root
// element carries: the left edge of the round's slot.
double RoundX(const XmlElement& svg, double round);

// The start of input 1's delay line of `event` as qz-host passes the
// plug-in's line on: "  [plugin] QZ_AC_PDU alarm delay di1: raised after ",
// from the driver's own pieces.
std::string DelayLineLead(AlarmDelay::Event event);

// JSON Lines as qz-host writes them for one device 17 with the given
// settings, round by round, for runs that no scenario makes.
class EventLines {
public:
    explicit EventLines(const std::string& settings = "{}", const std::string& period = "0");

    // A round in which the inputs read these levels (DI 1 to 3) and the
    // record and the values event carry the statuses they give with the
    // default wiring. Lines and alarms that follow come before the round's
    // values event, which the next round or the stop writes.
    EventLines& Round(int di1, int di2 = 1, int di3 = 1);
    EventLines& Line(const std::string& line);
    // Input 1's delay line: `elapsed` seconds as the plug-in writes them
    // ("0.5", "5.2"), against a delay of `delay` seconds.
    EventLines& DelayLine(AlarmDelay::Event event, const std::string& elapsed, int delay);
    EventLines& Alarm(const std::string& state, const std::string& alarm_id);
    EventLines& Stop(const std::string& reason = "rounds");
    // The time stamp of the records of the rounds that follow
    // ("2026-12-21 10:00:00" until set).
    EventLines& At(const std::string& time);

    const std::string& Text() const { return text_; }

private:
    void EndRound();

    // The statuses of the round, in the order of kInputFacts, as JSON
    // members: "value1":0,...
    std::string StatusMembers() const;

    static_assert(std::size(kInputFacts) == 3, "a level per input in Round");
    std::string text_;
    std::string time_ = "2026-12-21 10:00:00";
    int statuses_[std::size(kInputFacts)] = {};
    unsigned round_ = 0;
    bool in_round_ = false;
};

}  // namespace qz::test
