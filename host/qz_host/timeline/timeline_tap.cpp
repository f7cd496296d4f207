/*
 * Copies a run's two streams, the plug-in's text lines and the host's events, into one
 * TimelineBuilder while passing both on to their own targets. Both wrappers feed the builder
 * through Take, so a builder error is kept in problem_ and does not reach the run. It surfaces
 * only when Write is called at the end.
 */
#include "host/qz_host/timeline/timeline_tap.h"

#include <iostream>

#include "host/qz_host/run/errors.h"
#include "host/qz_host/timeline/timeline_command.h"

// Passes every character on and hands each complete line to the builder.
class TimelineTap::LineTap : public std::streambuf {
public:
    LineTap(TimelineTap& tap, std::streambuf* target) : tap_(tap), target_(target) {}

protected:
    // No put area is ever set, so characters arrive one by one here or in bulk through xsputn. An
    // eof argument carries no character and is answered with success.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char character = traits_type::to_char_type(c);
        if (character == '\n') {
            // The builder gets the line without its newline, before that newline reaches the
            // target. The buffer is then emptied even if Take dropped the line.
            tap_.Take([&] { tap_.builder_.OnPluginLine(line_); });
            line_.clear();
        } else {
            line_.push_back(character);
        }
        return target_->sputc(character);
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        for (std::streamsize i = 0; i < count; ++i) {
            if (traits_type::eq_int_type(overflow(traits_type::to_int_type(text[i])),
                                         traits_type::eof())) {
                // Tells the stream how many characters the target accepted before it refused one.
                return i;
            }
        }
        return count;
    }
    int sync() override { return target_->pubsync(); }

private:
    TimelineTap& tap_;
    std::streambuf* target_;
    std::string line_;
};

class TimelineTap::SinkTap : public EventSink {
public:
    SinkTap(TimelineTap& tap, EventSink& target) : tap_(tap), target_(target) {}

    void Emit(const Json::Value& event) override {
        // The real sink comes first: if it throws, the builder never sees the event.
        target_.Emit(event);
        tap_.Take([&] { tap_.builder_.OnEvent(event); });
    }

private:
    TimelineTap& tap_;
    EventSink& target_;
};

TimelineTap::TimelineTap(std::string path, std::streambuf* plugin_lines)
    : path_(std::move(path)), plugin_lines_(plugin_lines) {
    if (!path_.empty()) lines_ = std::make_unique<LineTap>(*this, plugin_lines);
}

// Defined here because the unique_ptr members need LineTap and SinkTap complete to delete them.
TimelineTap::~TimelineTap() = default;

std::streambuf* TimelineTap::PluginLines() {
    return lines_ ? static_cast<std::streambuf*>(lines_.get()) : plugin_lines_;
}

EventSink& TimelineTap::Events(EventSink& events) {
    if (path_.empty()) return events;
    // A second call would replace the sink and leave the reference returned earlier dangling.
    sink_ = std::make_unique<SinkTap>(*this, events);
    return *sink_;
}

void TimelineTap::Write() {
    if (path_.empty()) return;
    // After a feeding error the builder holds only part of the run, so no picture is drawn from
    // it.
    if (!problem_.empty())
        throw HostError(kExitRoundFailed, "cannot draw the timeline: " + problem_);
    try {
        WriteTimelineFile(builder_.Finish(), path_);
    } catch (const TimelineError& error) {
        throw HostError(kExitRoundFailed, std::string("cannot draw the timeline: ") + error.what());
    }
}

void TimelineTap::WriteAfterFailure() noexcept {
    if (path_.empty() || !builder_.Started()) return;
    try {
        Write();
    } catch (const std::exception& error) {
        std::cerr << "qz-host: " << error.what() << std::endl;
    }
}
