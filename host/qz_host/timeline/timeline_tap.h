#pragma once

#include <exception>
#include <memory>
#include <streambuf>
#include <string>

#include "host/qz_host/run/event_output.h"
#include "host/qz_host/timeline/timeline_builder.h"

// qz-host ... --timeline FILE.svg: the run's events and the plug-in's lines
// are gathered as they go to their own output, and the picture is written
// when the run ends. Without a file the tap passes everything through and
// keeps nothing.
class TimelineTap {
public:
    TimelineTap(std::string path, std::streambuf* plugin_lines);
    ~TimelineTap();
    TimelineTap(const TimelineTap&) = delete;
    TimelineTap& operator=(const TimelineTap&) = delete;

    // Where the plug-in's lines are to go: through the tap to `plugin_lines`.
    std::streambuf* PluginLines();
    // The sink the run is to emit to: through the tap to `events`.
    EventSink& Events(EventSink& events);

    // Writes the picture of a run that ended; throws HostError.
    void Write();
    // The same for a run that failed, whose own error is to be told: a
    // picture that cannot be drawn is one more line on standard error.
    void WriteAfterFailure() noexcept;

private:
    class LineTap;
    class SinkTap;

    // Feeds the builder; after the first thing it cannot take it is fed no
    // more, and the run goes on undisturbed.
    template <typename Feed>
    void Take(Feed feed) {
        if (!problem_.empty()) return;
        try {
            feed();
        } catch (const std::exception& error) {
            problem_ = error.what();
        }
    }

    std::string path_;
    TimelineBuilder builder_;
    std::string problem_;  // the first thing the builder could not take
    std::unique_ptr<LineTap> lines_;
    std::unique_ptr<SinkTap> sink_;
    std::streambuf* plugin_lines_;
};
