/*
 * Writes the host's events to a stream, either as one JSON object per line for programs or as
 * sentences for people. Both sinks take the same Json::Value through Emit and keep only a
 * reference to the stream, which must outlive them. The human form chooses its wording by the
 * "event" member and depends on a constant Json::Value giving null for a missing member. Every
 * event ends with std::endl, so it is flushed as soon as it is written.
 */
#include "host/qz_host/event_output.h"

#include <cstdio>
#include <sstream>
#include <string>

#include <json/writer.h>

namespace {

class JsonLinesSink : public EventSink {
public:
    explicit JsonLinesSink(std::ostream& out) : out_(out) {
        // An empty indentation makes the writer put the whole event on one line, which the
        // line-by-line format depends on.
        builder_["indentation"] = "";
        builder_["emitUTF8"] = true;
        // The writer takes its settings when it is created, so both must be set before this.
        writer_.reset(builder_.newStreamWriter());
    }

    void Emit(const Json::Value& event) override {
        writer_->write(event, &out_);
        out_ << std::endl;
    }

private:
    std::ostream& out_;
    Json::StreamWriterBuilder builder_;
    std::unique_ptr<Json::StreamWriter> writer_;
};

// A number as a person reads it: 1 rather than 1.0.
std::string Number(const Json::Value& value) {
    // Integers keep all their digits; %g below rounds to six significant ones, so the double
    // 1234567 would show as 1.23457e+06.
    if (value.type() == Json::intValue || value.type() == Json::uintValue) return value.asString();
    char text[32];
    std::snprintf(text, sizeof text, "%g", value.asDouble());
    return text;
}

// "1 round", "2 rounds".
std::string Count(const Json::Value& number, const char* noun) {
    // Only exactly 1 is singular, so 0 gives "0 rounds". The number must not be negative, or
    // asUInt64 throws.
    return number.asString() + " " + noun + (number.asUInt64() == 1 ? "" : "s");
}

// A record comes in two shapes: with "bytes" it is shown as a length and its raw content,
// otherwise by its separate fields.
std::string RecordText(const Json::Value& event) {
    if (event.isMember("bytes")) {
        return event["length"].asString() + " bytes: " + event["bytes"].asString();
    }
    return "data id " + event["recordDataId"].asString() + "  value1 " +
           event["value1"].asString() + "  value2 " + event["value2"].asString() + "  value3 " +
           event["value3"].asString() + "  at " + event["time"].asString();
}

class HumanSink : public EventSink {
public:
    explicit HumanSink(std::ostream& out) : out_(out) {}

    void Emit(const Json::Value& event) override {
        const std::string kind = event["event"].asString();
        // An event without a data id concerns no single device and is attributed to the host.
        const std::string device = event["dataId"].isNull() ? "host" : event["dataId"].asString();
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
            out_ << (di.empty() ? "  no DI level set: every channel reads 0" : "  DI");
            // The names come in text order, not by number: channel 10 is listed before channel 2.
            for (const std::string& channel : di.getMemberNames()) {
                out_ << ' ' << channel << '=' << di[channel].asString();
            }
        } else if (kind == "record" || kind == "history") {
            out_ << device << (kind == "record" ? " published  " : " history    ")
                 << RecordText(event);
        } else if (kind == "alarm") {
            const bool raised = event["state"].asString() == "raised";
            out_ << device << (raised ? " ALARM RAISED  " : " alarm cleared ")
                 << event["signalId"].asString() << '/' << event["alarmId"].asString() << "  "
                 << event["description"].asString() << "  (name " << event["name"].asString()
                 << ", level " << event["level"].asString() << ')';
        } else if (kind == "values") {
            // Accepted values and refused ones share the line, each refusal with its reason. If
            // either member is missing, getMemberNames on null is empty and its loop prints
            // nothing.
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
                // Arguments must be scalars, as asString throws on an array or object.
                out_ << (i == 0 ? "" : ", ") << event["args"][i].asString();
            }
            out_ << ')';
        } else if (kind == "note") {
            out_ << "qz-host: note: " << event["message"].asString();
        } else if (kind == "stop") {
            out_ << "qz-host: stopped after " << Count(event["rounds"], "round") << " ("
                 << event["reason"].asString() << ')';
        } else {
            // A kind without wording of its own is printed whole as compact JSON, so a new event
            // still shows up before a branch is added for it.
            Json::StreamWriterBuilder builder;
            builder["indentation"] = "";
            out_ << Json::writeString(builder, event);
        }
        out_ << std::endl;
    }

private:
    std::ostream& out_;
};

}  // namespace

std::unique_ptr<EventSink> MakeJsonLinesSink(std::ostream& out) {
    return std::make_unique<JsonLinesSink>(out);
}

std::unique_ptr<EventSink> MakeHumanSink(std::ostream& out) {
    return std::make_unique<HumanSink>(out);
}
