/*
 * Turns the host's JSON events into lines on an output stream, either as compact JSON or as text
 * for a person. Emit builds or streams one line per event, flushes it and has CheckWritten end the
 * run if it was lost. AppendJson and its helpers do the JSON encoding, which the readable sink
 * also falls back on for kinds it has no wording for. The readable sink keeps its round and period
 * in readable_run as start and round events pass. ReadableNoteAfter reads that state to explain a
 * plug-in line, so the events of a round must be emitted before the plug-in's lines of that round
 * are looked at.
 */
#include "host/qz_host/run/event_output.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <iterator>
#include <string>

#include <json/writer.h>

#include "drivers/qz_ac_pdu/alarm_delay.h"
#include "drivers/qz_ac_pdu/qz_ac_pdu_facts.h"
#include "drivers/qz_ac_pdu/qz_ac_pdu_lines.h"
#include "host/qz_host/run/errors.h"

namespace {

// Ends the run when a line of events did not reach standard output, or a
// line of the plug-in (std::cout, which qz-host points at standard output
// or standard error) was lost.
void CheckWritten(std::ostream& out) {
    // std::cout is tested whatever `out` is, so a plug-in line lost earlier surfaces at the next
    // event.
    if (!std::cout) throw HostError(kExitOutputLost, "cannot write the plug-in's lines");
    if (out) return;
    // Saved before the message is built, because allocating strings may change errno. Callers set
    // errno to 0 before they write, so 0 here means that the stream failed without a system error
    // to name.
    const int error = errno;
    throw HostError(kExitOutputLost, std::string("cannot write to standard output: ") +
                                         (error != 0 ? std::strerror(error) : "the write failed"));
}

// Leaves readable_run alone, so ReadableNoteAfter stays silent while only this sink is in use.
class JsonLinesSink : public EventSink {
public:
    explicit JsonLinesSink(std::ostream& out) : out_(out) {}

    void Emit(const Json::Value& event) override {
        std::string line;
        AppendJson(event, line);
        line += '\n';
        // Without this, an error left by some earlier, unrelated call could be reported as the
        // cause of a failed write.
        errno = 0;
        out_ << line << std::flush;
        CheckWritten(out_);
    }

private:
    // Not owned: the stream must outlive the sink.
    std::ostream& out_;
};

// A number as a person reads it: 1 rather than 1.0.
std::string Number(const Json::Value& value) {
    // Integers skip the %g below, which keeps six significant digits and would show 1234567 as
    // 1.23457e+06.
    if (value.type() == Json::intValue || value.type() == Json::uintValue) return value.asString();
    char text[32];
    std::snprintf(text, sizeof text, "%g", value.asDouble());
    return text;
}

// "1 round", "2 rounds".
std::string Count(const Json::Value& number, const char* noun) {
    // Zero takes the plural too: "0 rounds".
    return number.asString() + " " + noun + (number.asUInt64() == 1 ? "" : "s");
}

// The gloss is found by the input's index, so both tables must keep the same order; this checks
// their lengths only.
static_assert(std::size(kSupplyAlarmGloss) == std::size(kInputFacts), "one gloss per supply alarm");

// "市电供电状态 (mains supply)" for a supply alarm, else the text alone.
std::string AlarmText(const Json::Value& event) {
    const std::string text = event["description"].asString();
    for (std::size_t i = 0; i < std::size(kInputFacts); ++i) {
        if (event["alarmId"].asString() == kInputFacts[i].alarm_id) {
            return text + " (" + kSupplyAlarmGloss[i] + ")";
        }
    }
    return text;
}

// A record's local time stamp ("YYYY-MM-DD hh:mm:ss") in ISO 8601 with the
// zone offset that applied then: "YYYY-MM-DDThh:mm:ss+hh:mm".
std::string IsoTime(const std::string& stamp) {
    // Takes the zone of the process. With a zone of UTC+8, "2024-05-01 12:00:00" gives an offset
    // of 28800 s, or 480 minutes, and so "2024-05-01T12:00:00+08:00". A stamp that does not hold
    // six numbers in this layout comes back unchanged.
    std::tm local{};
    if (std::sscanf(stamp.c_str(), "%d-%d-%d %d:%d:%d", &local.tm_year, &local.tm_mon,
                    &local.tm_mday, &local.tm_hour, &local.tm_min, &local.tm_sec) != 6) {
        return stamp;
    }
    // std::tm counts years from 1900 and months from 0.
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    // A negative value has mktime work out whether daylight saving time applied; 0 would claim
    // that it did not and could give an offset one hour out.
    local.tm_isdst = -1;
    // mktime also fills in tm_gmtoff, the seconds east of UTC, so the offset can be read only
    // after this call.
    if (std::mktime(&local) == static_cast<std::time_t>(-1)) return stamp;
    const long offset = local.tm_gmtoff / 60;
    char text[48];
    // The digits are cut from the stamp and not from `local`, whose fields mktime may have
    // adjusted. The sign is written apart from the hours because an offset of -30 minutes has 0
    // hours, which would lose it.
    std::snprintf(text, sizeof text, "%sT%s%c%02ld:%02ld", stamp.substr(0, 10).c_str(),
                  stamp.substr(11).c_str(), offset < 0 ? '-' : '+', std::labs(offset) / 60,
                  std::labs(offset) % 60);
    return text;
}

// A record event carries either its decoded fields or, under "bytes", its raw content; the raw
// form is shown with its length and nothing else.
std::string RecordText(const Json::Value& event) {
    if (event.isMember("bytes")) {
        return event["length"].asString() + " bytes: " + event["bytes"].asString();
    }
    std::string text = "data id " + event["recordDataId"].asString();
    for (const InputFacts& input : kInputFacts) {
        text += std::string("  ") + input.value_name + " " + event[input.value_name].asString();
    }
    return text + "  at " + IsoTime(event["time"].asString());
}

// The run that readable output shows, as far as its events told it: what
// ReadableNoteAfter reads the plug-in's lines against.
struct ReadableRun {
    bool active = false;
    unsigned round = 0;
    std::optional<double> period;
};
// One for the whole process: the constructor of HumanSink sets it and its destructor clears it, so
// only one HumanSink may live at a time. It has no lock, so the sink and ReadableNoteAfter must
// not run at once on different threads.
ReadableRun readable_run;

class HumanSink : public EventSink {
public:
    HumanSink(std::ostream& out, bool show_history) : out_(out), show_history_(show_history) {
        readable_run = ReadableRun{true, 0, std::nullopt};
    }
    ~HumanSink() override { readable_run = ReadableRun{}; }
    // The destructor of a copy would clear readable_run while the original still runs.
    HumanSink(const HumanSink&) = delete;
    HumanSink& operator=(const HumanSink&) = delete;

    void Emit(const Json::Value& event) override {
        const std::string kind = event["event"].asString();
        // `event` is const, so looking up an absent member gives a null value and inserts nothing.
        // Events without a dataId are therefore told as the host's.
        const std::string device = event["dataId"].isNull() ? "host" : event["dataId"].asString();
        // A null period (one round per input line) leaves `period` unset, which later keeps
        // SeenInOneRound from giving a bound.
        if (kind == "start" && event["period"].isNumeric()) {
            readable_run.period = event["period"].asDouble();
        } else if (kind == "round") {
            readable_run.round = event["round"].asUInt();
        }
        if (kind == "start") {
            out_ << "qz-host: plug-in " << event["plugin"].asString() << ", "
                 << Count(Json::Value(event["devices"].size()), "device") << ", ini/ under "
                 << event["workdir"].asString() << ", "
                 << (event["period"].isNull() ? "one round per input line"
                                              : "period " + Number(event["period"]) + " s")
                 << ", "
                 << (event["rounds"].isNull() ? std::string("until stopped")
                                              : Count(event["rounds"], "round"));
        } else if (kind == "init") {
            out_ << "device " << device << ": " << event["deviceType"].asString() << " initialised"
                 << (event["result"].asBool() ? "" : " (InitSetting said false)");
        } else if (kind == "cache") {
            out_ << "device " << device << ": cache " << event["file"].asString() << ": "
                 << event["message"].asString();
        } else if (kind == "round") {
            out_ << "== round " << event["round"].asString();
            const Json::Value& di = event["di"];
            out_ << (di.empty() ? "  no DI level set" : "  DI");
            // jsoncpp returns member names in sorted text order, so channel 10 comes before
            // channel 2.
            for (const std::string& channel : di.getMemberNames()) {
                out_ << ' ' << channel << '=' << di[channel].asString();
            }
        } else if (kind == "history" && !show_history_) {
            // Leaves before the line end is written, so a hidden record causes no blank line.
            return;  // the record as published, once more
        } else if (kind == "record" || kind == "history") {
            out_ << device << (kind == "record" ? " published  " : " history    ")
                 << RecordText(event);
        } else if (kind == "alarm") {
            const bool raised = event["state"].asString() == "raised";
            const std::string signal = event["signalId"].asString();
            const std::string alarm = event["alarmId"].asString();
            out_ << device << (raised ? " ALARM RAISED  " : " alarm cleared ")
                 << (signal == alarm ? alarm : signal + '/' + alarm) << "  " << AlarmText(event)
                 << "  level " << event["level"].asString();
        } else if (kind == "values") {
            out_ << device << " values  ";
            for (const std::string& name : event["values"].getMemberNames()) {
                out_ << "  " << name << ' ' << Number(event["values"][name]);
            }
            for (const std::string& name : event["refused"].getMemberNames()) {
                out_ << "  " << name << " refused: " << event["refused"][name].asString();
            }
        } else if (kind == "call") {
            out_ << device << " call " << event["op"].asString() << '(';
            for (Json::ArrayIndex i = 0; i < event["args"].size(); ++i) {
                out_ << (i == 0 ? "" : ", ") << event["args"][i].asString();
            }
            out_ << ')';
            if (event["fault"].asBool()) out_ << "  FAILED: it threw";
        } else if (kind == "note") {
            out_ << "qz-host: note: " << event["message"].asString();
        } else if (kind == "stop") {
            out_ << "qz-host: stopped after " << Count(event["rounds"], "round") << " ("
                 << event["reason"].asString() << ')';
        } else {
            // A kind without wording of its own is shown as JSON and not dropped.
            std::string line;
            AppendJson(event, line);
            out_ << line;
        }
        errno = 0;
        // std::endl also flushes, so a failed write is seen at this event and not at a later one.
        out_ << std::endl;
        CheckWritten(out_);
    }

private:
    std::ostream& out_;
    bool show_history_;
};

// The length of the well-formed UTF-8 sequence at text[i], or 0.
std::size_t Utf8Length(const std::string& text, std::size_t i) {
    // Unsigned, because a plain char may be signed and bytes from 0x80 up would then fail the
    // comparisons below.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned code = 0;
    // 0xC0 and 0xC1 could only begin an overlong form of an ASCII character. Leaving them out here
    // is why the overlong test below needs to look at three and four bytes only.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    // Must come before the loop, which would otherwise read past the end of a sequence that is cut
    // short.
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC starts with 0x2, becomes 0x82 and ends as
        // 0x20AC.
        code = (code << 6) | (byte(k) & 0x3Fu);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // Refuses, for example, E0 80 80 (overlong), ED A0 80 (the surrogate 0xD800) and F4 90 80 80
    // (0x110000, past the last code point).
    if (overlong || surrogate || code > 0x10FFFF) return 0;
    return length;
}

void AppendString(const std::string& text, std::string& out) {
    out += '"';
    char escape[8];
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80) {
            const std::size_t length = Utf8Length(text, i);
            if (length != 0) {
                out.append(text, i, length);
                i += length;
                continue;
            }
        }
        // Advances before the switch, because its `continue` statements go straight to the next
        // turn of the loop.
        ++i;
        switch (byte) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            default:
                break;
        }
        if (byte < 0x20 || byte >= 0x80) {
            // A control character, or a byte that is no part of UTF-8: the
            // character of that number, so that no byte is lost.
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned{byte});
            out += escape;
        } else {
            out += static_cast<char>(byte);
        }
    }
    out += '"';
}

void AppendNumber(double value, std::string& out) {
    // JSON has no notation for NaN or infinity.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char text[32];
    // The bound is 2^53, below which a double holds every whole number exactly. Larger whole
    // numbers take the other branch and may appear with an exponent, which is still valid JSON.
    if (value == std::floor(value) && std::fabs(value) < 9007199254740992.0) {
        std::snprintf(text, sizeof text, "%.0f", value);
    } else {
        // The shortest form that reads back as the same number.
        for (int precision = 15; precision <= 17; ++precision) {
            // 17 significant digits always read back as the same double, so the loop ends with a
            // faithful text. 0.1 is done at 15 digits, while the sum 0.1 + 0.2 needs all 17
            // (0.30000000000000004).
            std::snprintf(text, sizeof text, "%.*g", precision, value);
            if (std::strtod(text, nullptr) == value) break;
        }
    }
    out += text;
}

}  // namespace

// Calls itself for nested values. It only ever appends, so text already in `out` stays in front.
void AppendJson(const Json::Value& value, std::string& out) {
    switch (value.type()) {
        case Json::nullValue:
            out += "null";
            break;
        case Json::intValue:
            // Integers do not pass through double, so 64-bit values keep all their digits.
            out += std::to_string(value.asLargestInt());
            break;
        case Json::uintValue:
            out += std::to_string(value.asLargestUInt());
            break;
        case Json::realValue:
            AppendNumber(value.asDouble(), out);
            break;
        case Json::stringValue:
            AppendString(value.asString(), out);
            break;
        case Json::booleanValue:
            out += value.asBool() ? "true" : "false";
            break;
        case Json::arrayValue: {
            out += '[';
            for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
                if (i > 0) out += ',';
                AppendJson(value[i], out);
            }
            out += ']';
            break;
        }
        case Json::objectValue: {
            out += '{';
            bool first = true;
            // Names come sorted, not in the order in which they were set, so equal objects give
            // equal text.
            for (const std::string& name : value.getMemberNames()) {
                if (!first) out += ',';
                first = false;
                AppendString(name, out);
                out += ':';
                AppendJson(value[name], out);
            }
            out += '}';
            break;
        }
    }
}

// The caller owns the sink and must keep `out` alive as long as it.
std::unique_ptr<EventSink> MakeJsonLinesSink(std::ostream& out) {
    return std::make_unique<JsonLinesSink>(out);
}

std::unique_ptr<EventSink> MakeHumanSink(std::ostream& out, bool show_history) {
    return std::make_unique<HumanSink>(out, show_history);
}

std::optional<std::string> SeenInOneRound(unsigned round, std::optional<double> period) {
    // The plug-in's tenths: a period that rounds to 0.0 s is too short.
    if (!period || *period < 0.1) return std::nullopt;
    char bound[32];
    // Decides how the bound is printed: a period of 1 gives "1.0", while 0.25 is no whole number
    // of tenths and gives "0.25". The tolerance allows for periods such as 0.3 that binary cannot
    // hold exactly.
    const bool tenths = std::fabs(*period * 10 - std::round(*period * 10)) < 1e-9;
    std::snprintf(bound, sizeof bound, tenths ? "%.1f" : "%g", *period);
    return "seen in round " + std::to_string(round) + " only, less than " + bound + " s";
}

// Compares the line with the driver's own text constants, so a change of wording there carries
// over to here. A line that fits no absorbed change after zero seconds gives an empty string.
std::string ReadableNoteAfter(std::string_view line) {
    // Round 0 has no round before it, and the `round - 1` below would wrap around.
    if (!readable_run.active || readable_run.round == 0) return std::string();
    const std::string_view lead = kDelayLineLead;
    if (line.substr(0, lead.size()) != lead) return std::string();
    line.remove_prefix(lead.size());
    // "di1: alarm absorbed after 0.0 s (delay 5 s)"
    const std::size_t label_end = line.find(kDelayEventLead);
    if (label_end == std::string_view::npos) return std::string();
    const std::string_view label = line.substr(0, label_end);
    const std::string_view rest = line.substr(label_end);
    constexpr std::string_view kAfter = " after ";
    for (const AlarmDelay::Event kind :
         {AlarmDelay::Event::kAlarmAbsorbed, AlarmDelay::Event::kRecoveryAbsorbed}) {
        const std::string_view event = kDelayEventTexts[static_cast<std::size_t>(kind)];
        // Zero may be written either way. Requiring kDelayOpen right behind it keeps a time such
        // as 0.5 from passing as 0.
        for (const std::string_view zero : {"0", "0.0"}) {
            const std::string after = std::string(event) + std::string(zero) + kDelayOpen;
            if (rest.substr(0, after.size()) != after) continue;
            // ": alarm absorbed after " as "alarm absorbed".
            const std::size_t lead_size = std::size(kDelayEventLead) - 1;
            // " after " is only measured, not looked for, so both absorbed texts must end with it
            // or the cut falls in the wrong place.
            const std::string_view what =
                event.substr(lead_size, event.size() - lead_size - kAfter.size());
            // The plug-in reports the change as absorbed in the round that no longer sees it, so
            // the round that did is the one before: a line during round 4 is told as "seen in
            // round 3 only".
            const std::optional<std::string> seen =
                SeenInOneRound(readable_run.round - 1, readable_run.period);
            if (!seen) return std::string();
            return "qz-host: note: " + std::string(label) + ' ' + std::string(what) + ": " + *seen;
        }
    }
    return std::string();
}
