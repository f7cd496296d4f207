/*
 * Builds and reads text for timeline tests: one part turns a picture's attributes into comparable
 * bars and x positions, the other assembles an event log as JSON Lines. The log grows in one
 * string in call order, so calls chain in the order the events should appear. A round stays open
 * after its record is written, so lines and alarms can be added before its values event closes it.
 */
#include "tests/qz_host/timeline/timeline_fixture.h"

#include <cstdlib>

#include "drivers/qz_ac_pdu/qz_ac_pdu_lines.h"
#include "drivers/qz_ac_pdu/qz_ac_pdu_settings.h"

namespace qz::test {

std::vector<DrawnBar> DrawnBars(const XmlElement& svg) {
    std::vector<DrawnBar> bars;
    for (const XmlElement* bar : svg.WithClass("alarm-bar")) {
        // All five members are strings, so this order must match DrawnBar's fields; a swap would
        // still compile.
        bars.push_back({bar->Attribute("data-device"), bar->Attribute("data-lane"),
                        bar->Attribute("data-alarm-id"), bar->Attribute("data-raised"),
                        bar->Attribute("data-cleared")});
    }
    return bars;
}

// With left 50, width 400, first round 1 and span 10, round 6 lands at 50 + 5 / 10 * 400 = 250.
double RoundX(const XmlElement& svg, double round) {
    const double left = std::atof(svg.Attribute("data-plot-left").c_str());
    const double width = std::atof(svg.Attribute("data-plot-width").c_str());
    const double first = std::atof(svg.Attribute("data-first-round").c_str());
    const double span = std::atof(svg.Attribute("data-round-span").c_str());
    return left + (round - first) / span * width;
}

std::string DelayLineLead(AlarmDelay::Event event) {
    // The event's numeric value indexes kDelayEventTexts, so the table must keep the enum's order.
    return std::string("  [plugin] ") + kDelayLineLead +
           InputSetting(0, SettingKind::kChannel).key +
           std::string(kDelayEventTexts[static_cast<std::size_t>(event)]);
}

EventLines::EventLines(const std::string& settings, const std::string& period) {
    // Settings and period are pasted in unquoted, so each must already be valid JSON.
    text_ = R"({"devices":[17],"event":"start","period":)" + period +
            R"(,"plugin":"/p/qz_ac_pdu.so","rounds":null,"workdir":"/w"})" + "\n" +
            R"({"dataId":17,"deviceType":"qz_ac_pdu","event":"init","result":true,"round":0,)" +
            R"("settings":)" + settings + "}\n";
}

std::string EventLines::StatusMembers() const {
    std::string members;
    for (std::size_t i = 0; i < std::size(kInputFacts); ++i) {
        members += std::string(i == 0 ? "" : ",") + "\"" + kInputFacts[i].value_name +
                   "\":" + std::to_string(statuses_[i]);
    }
    return members;
}

void EventLines::EndRound() {
    // With no round open nothing is written, as on the first Round or a Stop before any.
    if (!in_round_) return;
    text_ += R"({"dataId":17,"event":"values","round":)" + std::to_string(round_) +
             R"(,"values":{)" + StatusMembers() + "}}\n";
    in_round_ = false;
}

EventLines& EventLines::Round(int di1, int di2, int di3) {
    // Must come first: the closing values event still needs the previous round's number and
    // statuses.
    EndRound();
    in_round_ = true;
    ++round_;
    const std::string round = std::to_string(round_);
    const int levels[] = {di1, di2, di3};
    // The default alarm level is 0: a contact at it is in alarm, status 0.
    for (std::size_t i = 0; i < std::size(kInputFacts); ++i) statuses_[i] = levels[i] == 0 ? 0 : 1;
    text_ += R"({"di":{"1":)" + std::to_string(di1) + R"(,"2":)" + std::to_string(di2) +
             R"(,"3":)" + std::to_string(di3) + R"(},"event":"round","round":)" + round + "}\n";
    text_ += R"({"dataId":17,"event":"record","length":)" +
             std::to_string(sizeof(QZ_AC_PDU_Data_t)) + R"(,"recordDataId":17,"round":)" + round +
             R"(,"time":")" + time_ + R"(","typeId":5174,)" + StatusMembers() + "}\n";
    return *this;
}

// Changes later records only; the open round's record already holds its time.
EventLines& EventLines::At(const std::string& time) {
    time_ = time;
    return *this;
}

EventLines& EventLines::Line(const std::string& line) {
    text_ += line + "\n";
    return *this;
}

EventLines& EventLines::DelayLine(AlarmDelay::Event event, const std::string& elapsed, int delay) {
    return Line(DelayLineLead(event) + elapsed + kDelayOpen + std::to_string(delay) + kDelayClose);
}

EventLines& EventLines::Alarm(const std::string& state, const std::string& alarm_id) {
    // The alarm carries the latest round's number, 0 before any Round, and its id doubles as the
    // signal id.
    text_ += R"({"alarmId":")" + alarm_id +
             R"(","dataId":17,"description":"d","event":"alarm","level":1,"name":"n","round":)" +
             std::to_string(round_) + R"(,"signalId":")" + alarm_id + R"(","state":")" + state +
             "\"}\n";
    return *this;
}

EventLines& EventLines::Stop(const std::string& reason) {
    EndRound();
    text_ += R"({"event":"stop","reason":")" + reason + R"(","rounds":)" + std::to_string(round_) +
             "}\n";
    return *this;
}

}  // namespace qz::test
