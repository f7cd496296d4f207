#include "host/qz_host/timeline/timeline_svg.h"

#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "host/qz_host/run/event_output.h"
#include "host/qz_host/timeline/timeline_lanes.h"
#include "host/qz_host/timeline/timeline_svg_text.h"
#include "unidata/operator_mode.h"

namespace {

constexpr double kWidth = 1200;
constexpr double kPlotLeft = 250;
constexpr double kPlotWidth = kWidth - kPlotLeft - 40;
// Two pixels a column at the least, so that every column stays visible.
constexpr std::size_t kMaxColumns = static_cast<std::size_t>(kPlotWidth / 2);
constexpr double kHeaderHeight = 92;
constexpr double kDeviceTitleHeight = 50;
constexpr double kInputRowHeight = 72;
constexpr double kMarkRowHeight = 28;
constexpr double kAxisHeight = 40;
constexpr double kDeviceGap = 18;
constexpr char kFailureColour[] = "#a00000";

// A round step between labels: 1, 2 or 5 times a power of ten, giving at
// most about a dozen labels.
unsigned LabelStep(unsigned rounds) {
    unsigned step = 1;
    for (;;) {
        for (const unsigned factor : {1u, 2u, 5u}) {
            if (static_cast<unsigned long long>(step) * factor * 12 >= rounds) return step * factor;
        }
        step *= 10;
    }
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

class Picture {
public:
    explicit Picture(const Timeline& timeline) : timeline_(timeline) {
        scale_.left = kPlotLeft;
        scale_.width = kPlotWidth;
        scale_.bins = BinRounds(timeline.first_round, timeline.last_round, kMaxColumns);
    }

    std::string Document() {
        Header();
        for (const DeviceTimeline& device : timeline_.devices) Device(device);
        std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
        AppendNumber(svg, kWidth);
        svg += "\" height=\"";
        AppendNumber(svg, y_);
        svg += "\" viewBox=\"0 0 ";
        AppendNumber(svg, kWidth);
        svg += ' ';
        AppendNumber(svg, y_);
        svg +=
            "\" font-family=\"DejaVu Sans, Liberation Sans, Arial, sans-serif\" font-size=\"12\"";
        svg += " data-plot-left=\"";
        AppendNumber(svg, scale_.left);
        svg += "\" data-plot-width=\"";
        AppendNumber(svg, scale_.width);
        svg += "\" data-first-round=\"" + std::to_string(scale_.bins.first) +
               "\" data-round-span=\"" + std::to_string(scale_.bins.count * scale_.bins.size) +
               "\" data-rounds-per-column=\"" + std::to_string(scale_.bins.size) + "\">\n";
        svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
        svg += body_;
        svg += "</svg>\n";
        return svg;
    }

private:
    void Text(double x, double y, std::string_view text, std::string_view attributes = {}) {
        AppendText(body_, x, y, text, attributes);
    }
    void Line(double x1, double y1, double x2, double y2, const char* colour) {
        AppendSegment(body_, x1, y1, x2, y2, colour);
    }
    void Rect(double x, double y, double width, double height, const char* colour) {
        AppendRect(body_, x, y, width, height, colour);
    }

    std::string RunSummary() const {
        const unsigned rounds = timeline_.last_round;
        std::string text = std::to_string(rounds) + (rounds == 1 ? " round" : " rounds");
        if (!timeline_.period) {
            text += ", one per input line";
        } else if (*timeline_.period == 0) {
            text += " without a pause";
        } else {
            text += ", " + Seconds(*timeline_.period) + " s apart";
        }
        if (timeline_.stop_reason.empty()) {
            text += "; the events end without a stop event";
        } else if (!timeline_.failure) {
            text += "; stopped: " + timeline_.stop_reason;
        }
        if (timeline_.failure)
            text += "; failed in round " + std::to_string(timeline_.failure->round);
        return text;
    }

    std::string ReadingNote() const {
        std::string text;
        if (timeline_.failure) text = timeline_.failure->text + ". ";
        if (scale_.bins.size > 1) {
            text = "Each column holds " + std::to_string(scale_.bins.size) +
                   " rounds; a change inside one shows as its range. ";
        }
        if (!timeline_.plugin_lines) {
            text +=
                "The plug-in's lines are not among the events, so changes absorbed by a delay "
                "are not marked (give qz-host --json 2>&1).";
        }
        return text;
    }

    void Header() {
        Text(12, 24, "Timeline of a qz-host run: " + RunSummary(),
             " font-size=\"16\" font-weight=\"bold\"");
        Text(12, 44, ReadingNote(), " fill=\"#555555\"");
        double x = 12;
        const double y = 62;
        const auto label = [&](std::string_view text) {
            Text(x, y + 12, text);
            x += static_cast<double>(text.size()) * 6.6 + 22;
        };
        Line(x, y + 8, x + 18, y + 8, kLevelColour);
        x += 24;
        label("DI level");
        Rect(x, y + 3, 18, 10, kNormalStateColour);
        x += 24;
        label("record status 1: normal");
        Rect(x, y + 3, 18, 10, kAlarmStateColour);
        x += 24;
        label("status 0: in alarm");
        Rect(x, y + 2, 18, 12, kAlarmBarColour);
        x += 24;
        label("supply alarm, raised to cleared");
        DrawMarkShape(body_, MarkShape::kDiamond, x + 9, y + 8, 6, kAbsorbedColour);
        x += 24;
        label("change absorbed by a delay");
        DrawMarkShape(body_, MarkShape::kCircle, x + 9, y + 8, 6, kCacheColour);
        x += 24;
        label("cache");
        DrawMarkShape(body_, MarkShape::kCross, x + 9, y + 8, 6, kFailedCallColour);
        x += 24;
        label("host call threw");
        body_ += '\n';
        y_ = kHeaderHeight;
    }

    std::string DeviceTitle(const DeviceTimeline& device) const {
        std::string text = "Device " + std::to_string(device.data_id);
        if (!device.device_type.empty()) text += " \u00b7 " + device.device_type;
        if (!device.settings_known) return text;
        const OperatorModeFacts& mode = FactsOf(device.operator_mode);
        text += " \u00b7 operator mode " + std::to_string(device.operator_mode) + " (" +
                mode.meaning + ")";
        if (!mode.driver_checks) text += ": no supply alarms in this mode";
        return text;
    }

    static std::string Delays(const DeviceTimeline& device) {
        if (!device.settings_known) {
            return "The settings are not among the events: mode, channels and delays unknown";
        }
        std::string text = "Delays:";
        for (std::size_t i = 0; i < kTimelineInputs; ++i) {
            const InputSettings& input = device.inputs[i].settings;
            text += i == 0 ? " input 1 " : " \u00b7 input " + std::to_string(i + 1) + ' ';
            if (input.alarm_delay == 0 && input.clear_delay == 0) {
                text += "none";
            } else {
                text += "alarm " + std::to_string(input.alarm_delay) + " s, recovery " +
                        std::to_string(input.clear_delay) + " s";
            }
        }
        return text;
    }

    void Device(const DeviceTimeline& device) {
        const double top = y_;
        Text(12, top + 18, DeviceTitle(device), " font-size=\"15\" font-weight=\"bold\"");
        Text(12, top + 37, Delays(device));
        y_ += kDeviceTitleHeight;
        const double rows_bottom = y_ + kTimelineInputs * kInputRowHeight + kMarkRowHeight +
                                   (device.other_alarms.empty() ? 0 : kMarkRowHeight);
        Grid(y_, rows_bottom);
        const std::string device_data = " data-device=\"" + std::to_string(device.data_id) + '"';
        for (std::size_t i = 0; i < kTimelineInputs; ++i) {
            InputRow(device.inputs[i], i, device_data);
        }
        if (!device.other_alarms.empty()) {
            Text(12, y_ + 18, "other alarms", " font-weight=\"bold\"");
            DrawAlarmBars(body_, scale_, device.other_alarms, Lane{y_ + 7, 14},
                          timeline_.last_round, device_data + " data-lane=\"other\"",
                          kOtherAlarmColour);
            y_ += kMarkRowHeight;
        }
        HostRow(device);
        Axis(y_);
        y_ += kAxisHeight + kDeviceGap;
        body_ += '\n';
    }

    void InputRow(const InputTrack& input, std::size_t index, const std::string& device_data) {
        const double top = y_;
        const InputSettings& settings = input.settings;
        Line(12, top, kPlotLeft + kPlotWidth, top, "#dddddd");
        Text(
            12, top + 20,
            "Input " + std::to_string(index + 1) + " \u00b7 DI " + std::to_string(settings.channel),
            " font-size=\"13\" font-weight=\"bold\"");
        Text(12, top + 37, kSupplyAlarmGloss[index]);
        Text(12, top + 53, "in alarm at level " + std::to_string(settings.mode),
             " fill=\"#666666\" font-size=\"11\"");
        const char* lane_label = " text-anchor=\"end\" fill=\"#777777\" font-size=\"10\"";
        Text(kPlotLeft - 8, top + 22, "level", lane_label);
        Text(kPlotLeft - 8, top + 45, "status", lane_label);
        Text(kPlotLeft - 8, top + 62, "alarm", lane_label);
        Rect(kPlotLeft, top + 6, kPlotWidth, 28, "#f4f6f8");
        const int highest = DrawLevels(body_, scale_, input.levels, Lane{top + 8, 24});
        const char* scale_label = " fill=\"#777777\" font-size=\"9\"";
        Text(kPlotLeft + kPlotWidth + 4, top + 11, std::to_string(highest), scale_label);
        Text(kPlotLeft + kPlotWidth + 4, top + 35, "0", scale_label);
        DrawStatus(body_, scale_, input.status, Lane{top + 38, 10});
        DrawAlarmBars(body_, scale_, input.alarms, Lane{top + 52, 14}, timeline_.last_round,
                      device_data + " data-lane=\"input " + std::to_string(index + 1) + '"',
                      kAlarmBarColour);
        DrawMarks(body_, scale_, input.absorbed, Lane{top + 52, 14}, MarkShape::kDiamond,
                  kAbsorbedColour, "absorbed");
        y_ += kInputRowHeight;
    }

    void HostRow(const DeviceTimeline& device) {
        const double top = y_;
        Line(12, top, kPlotLeft + kPlotWidth, top, "#dddddd");
        Text(12, top + 19, "host", " font-weight=\"bold\"");
        Text(kPlotLeft - 8, top + 19, "cache, calls",
             " text-anchor=\"end\" fill=\"#777777\" font-size=\"10\"");
        const Lane lane{top + 5, 18};
        DrawMarks(body_, scale_, device.cache, lane, MarkShape::kCircle, kCacheColour, "cache");
        DrawMarks(body_, scale_, device.failed_calls, lane, MarkShape::kCross, kFailedCallColour,
                  "failed-call");
        if (timeline_.failure) {
            DrawMarks(body_, scale_, {*timeline_.failure}, lane, MarkShape::kCross, kFailureColour,
                      "run-failed");
        }
        y_ += kMarkRowHeight;
    }

    // The rounds that carry a label: about a dozen, at a round step.
    std::vector<unsigned> LabelledRounds() const {
        std::vector<unsigned> rounds;
        const unsigned first = timeline_.first_round;
        const unsigned last = timeline_.last_round;
        if (last < first) return rounds;
        const unsigned step = LabelStep(last - first + 1);
        for (unsigned long long round = (first + step - 1ull) / step * step; round <= last;
             round += step) {
            rounds.push_back(static_cast<unsigned>(round));
        }
        return rounds;
    }

    // Where a round's label goes: the middle of its slot.
    double LabelX(unsigned round) const {
        return scale_.bins.size == 1 ? scale_.X(round + 0.5) : scale_.X(round);
    }

    // Light lines through the rows at the labelled rounds, under the lanes.
    void Grid(double top, double bottom) {
        for (const unsigned round : LabelledRounds()) {
            Line(LabelX(round), top, LabelX(round), bottom + 4, "#e6e6e6");
        }
    }

    // Below the rows, each labelled round with its first record's time stamp.
    void Axis(double bottom) {
        Line(kPlotLeft, bottom, kPlotLeft + kPlotWidth, bottom, "#999999");
        const char* label = " text-anchor=\"middle\" fill=\"#333333\" font-size=\"11\"";
        const char* title = " text-anchor=\"end\" fill=\"#777777\"";
        // Left of the first label, which may reach past the plot's edge.
        Text(kPlotLeft - 34, bottom + 15, "round", title);
        Text(kPlotLeft - 34, bottom + 30, "time", title);
        for (const unsigned round : LabelledRounds()) {
            Text(LabelX(round), bottom + 15, std::to_string(round), label);
            const std::string& time = timeline_.times[round];
            if (time.size() >= 19) Text(LabelX(round), bottom + 30, time.substr(11, 8), label);
        }
    }

    const Timeline& timeline_;
    RoundScale scale_;
    std::string body_;
    double y_ = 0;
};

}  // namespace

std::string TimelineSvg(const Timeline& timeline) { return Picture(timeline).Document(); }
