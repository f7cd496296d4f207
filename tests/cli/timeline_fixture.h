#pragma once

#include <string>
#include <vector>

#include "tests/cli/svg_document.h"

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

// JSON Lines as qz-host writes them for one device 17 with the given
// settings, round by round, for runs that no scenario makes.
class EventLines {
public:
    explicit EventLines(const std::string& settings = "{}", const std::string& period = "0");

    // A round in which the inputs read these levels (DI 1 to 3) and the
    // record carries the statuses they give with the default wiring. Lines
    // and alarms that follow come before the round's values event, which
    // the next round or the stop writes.
    EventLines& Round(int di1, int di2 = 1, int di3 = 1);
    EventLines& Line(const std::string& line);
    EventLines& Alarm(const std::string& state, const std::string& alarm_id);
    EventLines& Stop(const std::string& reason = "rounds");

    const std::string& Text() const { return text_; }

private:
    void EndRound();

    std::string text_;
    unsigned round_ = 0;
    bool in_round_ = false;
};

}  // namespace qz::test
