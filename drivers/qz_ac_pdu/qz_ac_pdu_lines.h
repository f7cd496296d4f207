#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "drivers/qz_ac_pdu/qz_ac_pdu_facts.h"

// The pieces of the driver's diagnostic lines that qz-host's timeline reads
// back, written once beside the code that writes them. Each is an array of
// known length, so that a line made of them is built from copies of fixed
// length, and each has internal linkage (constexpr, not inline), so that a
// file that writes them reads them as it reads its own literals, without a
// load of their address.

// A round's sampling line of one input:
// "QZ_AC_PDU::process di1_:1 read_value:0 mode:0 value:0".
constexpr char kSampleLineLead[] = "QZ_AC_PDU::process di";
constexpr char kSampleLabelEnd[] = "_:";  // after the input's number, before its channel
constexpr char kSampleLevel[] = " read_value:";
constexpr char kSampleMode[] = " mode:";
constexpr char kSampleStatus[] = " value:";

// Each input's label, the lead, its number and kSampleLabelEnd: all as long.
constexpr char kSampleLabels[][sizeof "QZ_AC_PDU::process di1_:"] = {
    "QZ_AC_PDU::process di1_:", "QZ_AC_PDU::process di2_:", "QZ_AC_PDU::process di3_:"};

constexpr bool SampleLabelsAreTheirPieces() {
    if (std::size(kSampleLabels) != std::size(kInputFacts)) return false;
    constexpr std::string_view lead = kSampleLineLead;
    constexpr std::string_view end = kSampleLabelEnd;
    for (std::size_t i = 0; i < std::size(kSampleLabels); ++i) {
        const std::string_view label = kSampleLabels[i];
        if (label.substr(0, lead.size()) != lead || label.substr(lead.size() + 1) != end ||
            label[lead.size()] != static_cast<char>('1' + i)) {
            return false;
        }
    }
    return true;
}
static_assert(SampleLabelsAreTheirPieces(), "one label per input, made of the sampling pieces");

// An alarm delay's line:
// "QZ_AC_PDU alarm delay di1: alarm absorbed after 4.5 s (delay 5 s)".
constexpr char kDelayLineLead[] = "QZ_AC_PDU alarm delay ";
// Between the input's label and the seconds measured, in the order of
// AlarmDelay::Event; kNone writes no line.
constexpr std::string_view kDelayEventTexts[] = {"", ": raised after ", ": cleared after ",
                                                 ": alarm absorbed after ",
                                                 ": recovery absorbed after "};
constexpr char kDelayEventLead[] = ": ";  // what every event text starts with
constexpr char kDelayTenths[] = ".";      // between the whole seconds and the tenth
constexpr char kDelayOpen[] = " s (delay ";
constexpr char kDelayClose[] = " s)";

// The timeline finds an event text by its lead after the input's label.
constexpr bool EventTextsStartWithTheLead() {
    for (std::size_t i = 1; i < std::size(kDelayEventTexts); ++i) {
        if (kDelayEventTexts[i].substr(0, std::size(kDelayEventLead) - 1) != kDelayEventLead) {
            return false;
        }
    }
    return true;
}
static_assert(EventTextsStartWithTheLead(), "every event text starts with kDelayEventLead");
