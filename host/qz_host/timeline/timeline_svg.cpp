/*
 * Draws a timeline as one SVG document, from top to bottom. Picture::Document() calls the header,
 * the summary and the devices in turn; each appends to body_ and moves y_ down by the height it
 * took, so the order of the calls is the layout. The root element is put together last, when the
 * height is known. Rounds become x positions through one scale set up in the constructor, so a
 * round stands at the same x for every device.
 */
#include "host/qz_host/timeline/timeline_svg.h"

#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "host/qz_host/run/event_output.h"
#include "host/qz_host/timeline/timeline_clock.h"
#include "host/qz_host/timeline/timeline_lanes.h"
#include "host/qz_host/timeline/timeline_summary.h"
#include "host/qz_host/timeline/timeline_svg_text.h"
#include "unidata/operator_mode.h"

namespace {

constexpr double kWidth = 1200;
// The space to the left holds the rows' names and the lanes' labels.
constexpr double kPlotLeft = 250;
// 1200 - 250 - 40 = 910 pixels, which allows 455 columns. The 40 on the right leave room for the
// numbers of the level scale.
constexpr double kPlotWidth = kWidth - kPlotLeft - 40;
// Two pixels a column at the least, so that every column stays visible.
constexpr std::size_t kMaxColumns = static_cast<std::size_t>(kPlotWidth / 2);
// Header() places its title, note and legend at fixed heights within this; the legend's words
// stand at 74.
constexpr double kHeaderHeight = 92;
constexpr double kDeviceTitleHeight = 50;
// The alarm lane of an input ends 66 pixels below the row's top. Labels that need further rows add
// to this height through ExtraRows().
constexpr double kInputRowHeight = 72;
constexpr double kMarkRowHeight = 28;
constexpr double kAxisHeight = 40;
constexpr double kDeviceGap = 18;
constexpr double kSummaryLineHeight = 16;
constexpr double kNoteLineHeight = 15;
// Rows of labels a lane may take: the one beside its marks and two below.
constexpr std::size_t kLabelRows = 3;
constexpr char kFailureColour[] = "#a00000";
constexpr char kClockJumpColour[] = "#c05000";

// A round step between labels: 1, 2 or 5 times a power of ten, giving at
// most ten labels, so that a time with tenths fits between two.
unsigned LabelStep(unsigned rounds) {
    unsigned step = 1;
    for (;;) {
        for (const unsigned factor : {1u, 2u, 5u}) {
            // For 37 rounds, steps 1 and 2 would give more than ten labels and 5 is taken, as 5 *
            // 10 >= 37. The product is widened because a step of 500000000 times ten no longer
            // fits 32 bits.
            if (static_cast<unsigned long long>(step) * factor * 10 >= rounds) return step * factor;
        }
        step *= 10;
    }
}

std::string Seconds(double seconds) {
    char text[32];
    // %g drops zeros at the end, so 2.0 reads "2" and 0.5 stays "0.5"; its six significant digits
    // fit the buffer with room to spare.
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

// The state of one drawing. It refers to the timeline without copying it, so the timeline must
// outlive it, and Document() may be called once only, since body_ and y_ are not reset.
class Picture {
public:
    explicit Picture(const Timeline& timeline)
        : timeline_(timeline), clock_(ReadRunClock(timeline)) {
        scale_.left = kPlotLeft;
        scale_.width = kPlotWidth;
        scale_.bins = BinRounds(timeline.first_round, timeline.last_round, kMaxColumns);
    }

    std::string Document() {
        Header();
        // A single device is drawn without a summary, 2 to kMostDrawnDevices devices get both, and
        // a larger run gets the summary alone.
        if (timeline_.devices.size() > 1) Summary();
        if (timeline_.devices.size() <= kMostDrawnDevices) {
            for (const DeviceTimeline& device : timeline_.devices) Device(device);
        }
        // From here on y_ is the height of the whole picture, needed in both the height and the
        // viewBox.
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
        // The data attributes carry the scale along with the picture: where the plot lies, its
        // first round, and its span as the number of columns times the rounds in each.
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
    // `attributes` starts with a space at every call, as it follows other attributes in the tag.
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
        // Tested first, because a run that never started has no rounds or period worth telling.
        if (!timeline_.started) {
            return "stopped (" + timeline_.stop_reason +
                   ") before it started: no devices, no rounds";
        }
        // The last round's number serves as the count: round 0 is set-up and is not counted.
        const unsigned rounds = timeline_.last_round;
        std::string text = std::to_string(rounds) + (rounds == 1 ? " round" : " rounds");
        // An empty period means stepped rounds and must be ruled out before the value is read; a
        // period of 0 is a different case, rounds without a pause.
        if (!timeline_.period) {
            text += ", one per input line";
        } else if (*timeline_.period == 0) {
            text += " without a pause";
        } else {
            text += ", " + Seconds(*timeline_.period) + " s apart";
        }
        if (timeline_.stop_reason.empty()) {
            // A failure does not hide this: both a missing stop event and the failed round can
            // appear. A stop reason, however, gives way to the failure.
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
        // Said in words, because a lane without diamonds would otherwise read as a run in which no
        // change was absorbed.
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
        // Writes a legend entry's words at x and moves x to the next entry. Nothing here can
        // measure text, so 6.6 pixels a character is an estimate: "DI level" takes 8 * 6.6 + 22 =
        // 74.8 pixels. Each sample is drawn before it, with x then moved 24 to clear the shape.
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
        // Set, not added to: the header's positions count from the top of the picture and y_
        // played no part in them.
        y_ = kHeaderHeight;
    }

    // Which devices alarmed, and how to draw one when there are too many.
    void Summary() {
        const std::size_t devices = timeline_.devices.size();
        Text(12, y_ + 16, std::to_string(devices) + " devices",
             " font-size=\"15\" font-weight=\"bold\"");
        y_ += 24;
        // The entries still follow this notice, because they are where the reader finds the ids to
        // choose from.
        if (devices > kMostDrawnDevices) {
            Text(12, y_ + 12,
                 "More devices than the " + std::to_string(kMostDrawnDevices) +
                     " a picture draws: draw one with qz-host timeline --device ID, ID a data id "
                     "below.",
                 " fill=\"#a00000\"");
            y_ += kSummaryLineHeight;
        }
        for (const SummaryEntry& entry : DeviceSummary(timeline_)) {
            Text(12, y_ + 12, entry.devices + ":", " class=\"summary\" font-weight=\"bold\"");
            Text(32, y_ + 12 + kSummaryLineHeight, entry.alarms, " class=\"summary\"");
            // Two lines and a gap of 4, 36 pixels for each entry, matching the two texts just
            // placed.
            y_ += 2 * kSummaryLineHeight + 4;
        }
        y_ += kDeviceGap;
        body_ += '\n';
    }

    std::string DeviceTitle(const DeviceTimeline& device) const {
        std::string text = "Device " + std::to_string(device.data_id);
        if (!device.device_type.empty()) text += " \u00b7 " + device.device_type;
        // Without settings, operator_mode still holds its initial 0, which would be shown as if
        // the device had been given it.
        if (!device.settings_known) return text;
        const OperatorModeFacts& mode = FactsOf(device.operator_mode);
        text += " \u00b7 operator mode " + std::to_string(device.operator_mode) + " (" +
                mode.meaning + ")";
        // Explains empty alarm lanes: in such a mode the inputs may well be in alarm while no
        // alarm is raised.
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
            // "none" needs both delays to be 0. With only one at 0 both are written, as in "alarm
            // 5 s, recovery 0 s".
            if (input.alarm_delay == 0 && input.clear_delay == 0) {
                text += "none";
            } else {
                text += "alarm " + std::to_string(input.alarm_delay) + " s, recovery " +
                        std::to_string(input.clear_delay) + " s";
            }
        }
        return text;
    }

    // Draws one device: title, input rows, other alarms if there are some, the host row, the axis
    // and last the notes. The rows may grow with their labels, so what depends on their full
    // height waits until they are done.
    void Device(const DeviceTimeline& device) {
        const double top = y_;
        Text(12, top + 18, DeviceTitle(device), " font-size=\"15\" font-weight=\"bold\"");
        Text(12, top + 37, Delays(device));
        y_ += kDeviceTitleHeight;
        const double rows_top = y_;
        // The rows first, aside, so that the grid, which spans them and
        // whatever rows their labels take, goes under them.
        std::string above;
        // Leaves body_ empty and keeps the picture so far in `above`, so the row methods can go on
        // appending to body_ while their output is collected apart.
        above.swap(body_);
        std::vector<std::string> notes;
        const std::string device_data = " data-device=\"" + std::to_string(device.data_id) + '"';
        for (std::size_t i = 0; i < kTimelineInputs; ++i) {
            InputRow(device, i, device_data, notes);
        }
        if (!device.other_alarms.empty()) {
            Text(12, y_ + 18, "other alarms", " font-weight=\"bold\"");
            // Drawn without labels, unlike the inputs' alarms, so this row keeps its fixed height.
            DrawAlarmBars(body_, scale_, device.other_alarms, Lane{y_ + 7, 14},
                          timeline_.last_round, device_data + " data-lane=\"other\"",
                          kOtherAlarmColour);
            y_ += kMarkRowHeight;
        }
        HostRow(device, notes);
        std::string rows;
        rows.swap(body_);
        // SVG paints in document order: the picture so far goes back first, then the grid, and
        // then the rows on top of it.
        body_ = std::move(above);
        Grid(rows_top, y_);
        body_ += rows;
        Axis(y_);
        // Axis() does not move y_, so its height is added here, with one more row when it also
        // marks clock jumps.
        y_ += kAxisHeight + (clock_.jumps.empty() ? 0 : MarkLabels::kRowHeight);
        // The notes of all the device's rows were gathered in `notes` on the way down and come
        // below the axis, a line each.
        for (const std::string& note : notes) {
            Text(kPlotLeft, y_ + 11, note, " class=\"note\" fill=\"#555555\" font-size=\"11\"");
            y_ += kNoteLineHeight;
        }
        y_ += kDeviceGap;
        body_ += '\n';
    }

    // Draws an input's three lanes one below the other: levels, record status, and alarms with the
    // absorbed changes. Moves y_ past them and hands the labels' notes to the caller.
    void InputRow(const DeviceTimeline& device, std::size_t index, const std::string& device_data,
                  std::vector<std::string>& notes) {
        const InputTrack& input = device.inputs[index];
        const double top = y_;
        const InputSettings& settings = input.settings;
        Line(12, top, kPlotLeft + kPlotWidth, top, "#dddddd");
        // Without the settings the channel is not known.
        const std::string channel =
            device.settings_known ? std::to_string(settings.channel) : std::string("?");
        Text(12, top + 20, "Input " + std::to_string(index + 1) + " \u00b7 DI " + channel,
             " font-size=\"13\" font-weight=\"bold\"");
        Text(12, top + 37, kSupplyAlarmGloss[index]);
        Text(12, top + 53,
             device.settings_known ? "in alarm at level " + std::to_string(settings.mode)
                                   : std::string("alarm level unknown"),
             " fill=\"#666666\" font-size=\"11\"");
        const char* lane_label = " text-anchor=\"end\" fill=\"#777777\" font-size=\"10\"";
        Text(kPlotLeft - 8, top + 22, "level", lane_label);
        Text(kPlotLeft - 8, top + 45, "status", lane_label);
        Text(kPlotLeft - 8, top + 62, "alarm", lane_label);
        // Before the levels, so that it lies behind their line.
        Rect(kPlotLeft, top + 6, kPlotWidth, 28, "#f4f6f8");
        // The highest level drawn comes back, as it is the number to write at the top of the
        // scale; the bottom is 0.
        const int highest = DrawLevels(body_, scale_, input.levels, Lane{top + 8, 24});
        const char* scale_label = " fill=\"#777777\" font-size=\"9\"";
        Text(kPlotLeft + kPlotWidth + 4, top + 11, std::to_string(highest), scale_label);
        Text(kPlotLeft + kPlotWidth + 4, top + 35, "0", scale_label);
        DrawStatus(body_, scale_, input.status, Lane{top + 38, 10});
        const Lane alarm_lane{top + 52, 14};
        // The first row of words sits 4 pixels below the lane's middle, at top + 63, which centres
        // small text on the bars.
        MarkLabels labels(scale_, kLabelRows, alarm_lane.top + alarm_lane.height / 2 + 4);
        // The bars place their words first but the diamonds are drawn after them, so the diamonds'
        // room must be taken beforehand or words could lie under them.
        ReserveMarks(labels, scale_, input.absorbed, alarm_lane);
        DrawAlarmBars(body_, scale_, input.alarms, alarm_lane, timeline_.last_round,
                      device_data + " data-lane=\"input " + std::to_string(index + 1) + '"',
                      kAlarmBarColour, &labels);
        // The same `labels` as for the bars, so that the words of both are laid out together.
        DrawMarks(body_, scale_, input.absorbed, alarm_lane, MarkShape::kDiamond, kAbsorbedColour,
                  "absorbed", &labels);
        y_ += kInputRowHeight + ExtraRows(labels);
        notes.insert(notes.end(), labels.notes.begin(), labels.notes.end());
    }

    // The height that labels below a lane's first row take.
    static double ExtraRows(const MarkLabels& labels) {
        const std::size_t used = labels.rows.RowsUsed();
        // Three rows in use add two row heights. The test also keeps `used - 1` from wrapping
        // round when no row is used.
        return used > 1 ? static_cast<double>(used - 1) * MarkLabels::kRowHeight : 0;
    }

    void HostRow(const DeviceTimeline& device, std::vector<std::string>& notes) {
        const double top = y_;
        Line(12, top, kPlotLeft + kPlotWidth, top, "#dddddd");
        Text(12, top + 19, "host", " font-weight=\"bold\"");
        Text(kPlotLeft - 8, top + 19, "cache, calls",
             " text-anchor=\"end\" fill=\"#777777\" font-size=\"10\"");
        const Lane lane{top + 5, 18};
        // One set of rows for the lane's three kinds of marks, so that the
        // words of one never cover those of another.
        MarkLabels labels(scale_, kLabelRows, lane.top + lane.height / 2 + 4);
        std::vector<RoundMark> failure;
        // The failure belongs to the run and not to a device, so it is marked in every device's
        // host row. The vector holds one mark or none, in the form the drawing calls take.
        if (timeline_.failure) failure.push_back(*timeline_.failure);
        // All three kinds are reserved before the first is drawn, so that the words of the cache
        // events also keep clear of the crosses still to come.
        ReserveMarks(labels, scale_, device.cache, lane);
        ReserveMarks(labels, scale_, device.failed_calls, lane);
        ReserveMarks(labels, scale_, failure, lane);
        DrawMarks(body_, scale_, device.cache, lane, MarkShape::kCircle, kCacheColour, "cache",
                  &labels);
        DrawMarks(body_, scale_, device.failed_calls, lane, MarkShape::kCross, kFailedCallColour,
                  "failed-call", &labels);
        DrawMarks(body_, scale_, failure, lane, MarkShape::kCross, kFailureColour, "run-failed",
                  &labels);
        y_ += kMarkRowHeight + ExtraRows(labels);
        notes.insert(notes.end(), labels.notes.begin(), labels.notes.end());
    }

    // The rounds that carry a label: about a dozen, at a round step.
    std::vector<unsigned> LabelledRounds() const {
        std::vector<unsigned> rounds;
        const unsigned first = timeline_.first_round;
        const unsigned last = timeline_.last_round;
        // A run without rounds has first 1 and last 0; it gets no labels and so no grid lines.
        if (last < first) return rounds;
        const unsigned step = LabelStep(last - first + 1);
        // Starts at the first multiple of the step that is not below `first`: rounds 1 to 37 have
        // step 5 and give 5, 10, up to 35. The wider type keeps `round += step` from wrapping near
        // the largest round, which would leave the loop without an end.
        for (unsigned long long round = (first + step - 1ull) / step * step; round <= last;
             round += step) {
            rounds.push_back(static_cast<unsigned>(round));
        }
        return rounds;
    }

    // Where a round's label goes: the middle of its slot.
    double LabelX(unsigned round) const {
        // With a column to each round, the middle is half a round on. When a column holds several
        // rounds, the label goes to the round's own position.
        return scale_.bins.size == 1 ? scale_.X(round + 0.5) : scale_.X(round);
    }

    // Light lines through the rows at the labelled rounds, under the lanes.
    void Grid(double top, double bottom) {
        for (const unsigned round : LabelledRounds()) {
            // The 4 pixels past the bottom show below the axis line as small ticks.
            Line(LabelX(round), top, LabelX(round), bottom + 4, "#e6e6e6");
        }
    }

    // Below the rows, each labelled round with its time, and the rounds
    // where the clock jumped, each with how far.
    void Axis(double bottom) {
        Line(kPlotLeft, bottom, kPlotLeft + kPlotWidth, bottom, "#999999");
        const char* label = " text-anchor=\"middle\" fill=\"#333333\" font-size=\"11\"";
        const char* title = " text-anchor=\"end\" fill=\"#777777\"";
        // Left of the first label, which may reach past the plot's edge.
        Text(kPlotLeft - 34, bottom + 15, "round", title);
        Text(kPlotLeft - 34, bottom + 30, "time", title);
        for (const unsigned round : LabelledRounds()) {
            Text(LabelX(round), bottom + 15, std::to_string(round), label);
            const std::string time = clock_.Label(round);
            // A round may have no time to show; its number then stands alone.
            if (!time.empty()) Text(LabelX(round), bottom + 30, time, label);
        }
        if (clock_.jumps.empty()) return;
        Text(kPlotLeft - 34, bottom + 44, "clock", title);
        // One row: the axis marks every jump, and words where there is room.
        MarkLabels labels(scale_, 1, bottom + 44);
        // Every jump's triangle is reserved before any words are placed, or the words of one jump
        // could cover the triangle of the next.
        for (const ClockJump& jump : clock_.jumps) {
            const double x = scale_.X(jump.round);
            labels.rows.Reserve(0, x - 4, x + 4);
        }
        for (const ClockJump& jump : clock_.jumps) {
            // The start of the round's slot and not its middle, since the clock jumped before the
            // round.
            const double x = scale_.X(jump.round);
            std::string d;
            // A triangle 8 pixels wide with its tip down, at bottom + 42; the "z" added below
            // closes it.
            AppendPoint(d, 'M', x - 4, bottom + 34);
            AppendPoint(d, 'L', x + 4, bottom + 34);
            AppendPoint(d, 'L', x, bottom + 42);
            body_ += "<g class=\"clock-jump\" data-round=\"" + std::to_string(jump.round) +
                     "\"><path fill=\"";
            body_ += kClockJumpColour;
            body_ += "\" d=\"" + d + "z\"/>";
            // Joins the triangle to the axis and reaches 6 pixels up into the rows, across the
            // numbers and times.
            AppendSegment(body_, x, bottom - 6, x, bottom + 34, kClockJumpColour);
            AppendTitle(body_, "the clock jumped " + JumpText(jump.seconds) + " before round " +
                                   std::to_string(jump.round) + ": " + jump.before + " to " +
                                   jump.after);
            body_ += "</g>";
            const PlacedLabel placed = labels.rows.Place(x, 4, "clock " + JumpText(jump.seconds));
            // Words that found no room are dropped without a note, as the mark's title already
            // tells the whole jump.
            if (placed.note || placed.text.empty()) continue;
            // An end-anchored label ends at placed.x instead of starting there, so its text runs
            // to the left.
            Text(placed.x, bottom + 44, placed.text,
                 std::string(" fill=\"") + kClockJumpColour + "\" font-size=\"11\"" +
                     (placed.end_anchored ? " text-anchor=\"end\"" : ""));
        }
    }

    const Timeline& timeline_;
    RunClock clock_;
    RoundScale scale_;
    // The elements drawn so far, without the root element around them. Device() swaps it out for a
    // while.
    std::string body_;
    // Where the next block starts; each block adds the height it used.
    double y_ = 0;
};

}  // namespace

std::string TimelineSvg(const Timeline& timeline) { return Picture(timeline).Document(); }
