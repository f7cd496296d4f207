#include "host/qz_host/timeline/timeline_lanes.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "host/qz_host/timeline/timeline_svg_text.h"

namespace {

// A path's data in absolute commands, with runs of horizontal moves joined.
class PathData {
public:
    void Move(double x, double y) {
        AppendPoint(out_, 'M', x, y);
        last_horizontal_ = std::string::npos;
    }
    void Horizontal(double x) {
        if (last_horizontal_ != std::string::npos) out_.resize(last_horizontal_);
        last_horizontal_ = out_.size();
        Command('H', x);
    }
    void Vertical(double y) {
        Command('V', y);
        last_horizontal_ = std::string::npos;
    }
    const std::string& Text() const { return out_; }

private:
    void Command(char command, double value) {
        out_ += command;
        AppendNumber(out_, value);
    }
    std::string out_;
    std::size_t last_horizontal_ = std::string::npos;
};

// More marks in a lane than this carry their words in their titles only.
constexpr std::size_t kMostLabelledMarks = 6;

// Roughly how wide a text of 11 pixels is.
double LabelWidth(std::string_view text) { return static_cast<double>(text.size()) * 6.2; }

std::string Rounds(unsigned first, unsigned last) {
    return first == last ? "round " + std::to_string(first)
                         : "rounds " + std::to_string(first) + " to " + std::to_string(last);
}

}  // namespace

int DrawLevels(std::string& out, const RoundScale& scale, const std::vector<int>& levels,
               Lane lane) {
    const std::vector<BinSpan> spans = BinSeries(levels, scale.bins);
    int top = 1;
    for (const BinSpan& span : spans) top = std::max(top, span.high);
    const auto y = [&](int level) {
        return lane.top + lane.height - static_cast<double>(level) / top * lane.height;
    };
    const double end = scale.X(static_cast<double>(levels.size()));
    PathData path;
    bool drawing = false;
    int level = 0;
    for (std::size_t column = 0; column < spans.size(); ++column) {
        const BinSpan& span = spans[column];
        if (span.first == kUnknown) {
            drawing = false;
            continue;
        }
        const double left = scale.ColumnX(column);
        const double right = std::min(scale.ColumnX(column + 1), end);
        if (!drawing) {
            path.Move(left, y(span.first));
            drawing = true;
        } else if (span.first != level) {
            path.Vertical(y(span.first));
        }
        if (span.low != span.high) {
            path.Horizontal((left + right) / 2);
            path.Vertical(y(span.high));
            path.Vertical(y(span.low));
            path.Vertical(y(span.last));
        }
        path.Horizontal(right);
        level = span.last;
    }
    if (path.Text().empty()) return top;
    out += "<path class=\"level\" fill=\"none\" stroke=\"";
    out += kLevelColour;
    out += "\" stroke-width=\"2\" d=\"";
    out += path.Text();
    out += "\"/>";
    return top;
}

void DrawStatus(std::string& out, const RoundScale& scale, const std::vector<int>& status,
                Lane lane) {
    enum State { kNone, kNormal, kAlarm, kBoth };
    const std::vector<BinSpan> spans = BinSeries(status, scale.bins);
    const auto state_of = [](const BinSpan& span) {
        if (span.first == kUnknown) return kNone;
        if (span.high == 0) return kAlarm;
        return span.low == 0 ? kBoth : kNormal;
    };
    const double end = scale.X(static_cast<double>(status.size()));
    out += "<g class=\"status\">";
    for (std::size_t column = 0; column < spans.size();) {
        const State state = state_of(spans[column]);
        std::size_t next = column + 1;
        while (next < spans.size() && state_of(spans[next]) == state) ++next;
        const double left = scale.ColumnX(column);
        const double width = std::min(scale.ColumnX(next), end) - left;
        if (state != kNone) {
            AppendRect(out, left, lane.top, width, lane.height,
                       state == kAlarm ? kAlarmStateColour : kNormalStateColour);
        }
        if (state == kBoth)
            AppendRect(out, left, lane.top, width, lane.height / 2, kAlarmStateColour);
        column = next;
    }
    out += "</g>";
}

void DrawAlarmBars(std::string& out, const RoundScale& scale, const std::vector<AlarmBar>& bars,
                   Lane lane, unsigned last_round, const std::string& data_attributes,
                   const char* colour) {
    constexpr double kNarrowest = 2;
    const auto right_of = [&](const AlarmBar& bar) {
        const double left = scale.X(bar.raised);
        const double right = scale.X(bar.cleared ? *bar.cleared : last_round + 1.0);
        return std::max(right, left + kNarrowest);
    };
    for (std::size_t first = 0; first < bars.size();) {
        double right = right_of(bars[first]);
        std::size_t next = first + 1;
        while (next < bars.size() && scale.X(bars[next].raised) <= right + 1) {
            right = std::max(right, right_of(bars[next]));
            ++next;
        }
        const AlarmBar& opened = bars[first];
        const AlarmBar& closed = bars[next - 1];
        const std::string cleared = closed.cleared ? std::to_string(*closed.cleared) : "end";
        out += "<g class=\"alarm-bar\"";
        out += data_attributes;
        out += " data-alarm-id=\"";
        AppendEscaped(out, opened.alarm_id);
        out += "\" data-raised=\"" + std::to_string(opened.raised) + "\" data-cleared=\"" +
               cleared + "\" data-alarms=\"" + std::to_string(next - first) + "\">";
        const double left = scale.X(opened.raised);
        AppendRect(out, left, lane.top, right - left, lane.height, colour);
        std::string title;
        if (next - first == 1) {
            title = opened.alarm_id + " raised in round " + std::to_string(opened.raised);
            if (!opened.raised_detail.empty()) title += " (" + opened.raised_detail + ")";
            title += opened.cleared ? ", cleared in round " + cleared : ", still raised at the end";
            if (!opened.cleared_detail.empty()) title += " (" + opened.cleared_detail + ")";
        } else {
            title = std::to_string(next - first) + " alarms " + opened.alarm_id + " in " +
                    Rounds(opened.raised, closed.cleared ? *closed.cleared : last_round);
        }
        AppendTitle(out, title);
        out += "</g>";
        const std::string& detail = opened.raised_detail;
        if (next - first == 1 && !detail.empty() && LabelWidth(detail) + 8 < right - left) {
            AppendText(out, left + 4, lane.top + lane.height - 3, detail,
                       " font-size=\"11\" fill=\"#ffffff\"");
        }
        first = next;
    }
}

void DrawMarkShape(std::string& out, MarkShape shape, double x, double middle, double half,
                   const char* colour) {
    std::string d;
    switch (shape) {
        case MarkShape::kDiamond:
            AppendPoint(d, 'M', x, middle - half);
            AppendPoint(d, 'l', half, half);
            AppendPoint(d, 'l', -half, half);
            AppendPoint(d, 'l', -half, -half);
            out += "<path fill=\"";
            out += colour;
            out += "\" d=\"" + d + "z\"/>";
            break;
        case MarkShape::kCircle:
            out += "<circle fill=\"";
            out += colour;
            out += "\" cx=\"";
            AppendNumber(out, x);
            out += "\" cy=\"";
            AppendNumber(out, middle);
            out += "\" r=\"";
            AppendNumber(out, half - 1);
            out += "\"/>";
            break;
        case MarkShape::kCross: {
            const double side = 2 * half - 2;
            AppendPoint(d, 'M', x - half + 1, middle - half + 1);
            AppendPoint(d, 'l', side, side);
            AppendPoint(d, 'm', 0, -side);
            AppendPoint(d, 'l', -side, side);
            out += "<path fill=\"none\" stroke-width=\"2.5\" stroke=\"";
            out += colour;
            out += "\" d=\"" + d + "\"/>";
            break;
        }
    }
}

void DrawMarks(std::string& out, const RoundScale& scale, const std::vector<RoundMark>& marks,
               Lane lane, MarkShape shape, const char* colour, const char* css_class) {
    const double middle = lane.top + lane.height / 2;
    const double half = std::min(lane.height / 2, 6.0);
    // Words beside the marks only where there is room for them.
    const bool labelled = scale.bins.size == 1 && marks.size() <= kMostLabelledMarks;
    for (std::size_t first = 0; first < marks.size();) {
        const std::size_t column = scale.bins.ColumnOf(marks[first].round);
        std::size_t next = first + 1;
        while (next < marks.size() && scale.bins.ColumnOf(marks[next].round) == column) ++next;
        const double x = scale.bins.size == 1
                             ? scale.X(marks[first].round + 0.5)
                             : (scale.ColumnX(column) + scale.ColumnX(column + 1)) / 2;
        out += "<g class=\"";
        out += css_class;
        out += "\" data-round=\"" + std::to_string(marks[first].round) + "\" data-marks=\"" +
               std::to_string(next - first) + "\">";
        DrawMarkShape(out, shape, x, middle, half, colour);
        std::string title = next - first == 1
                                ? "round " + std::to_string(marks[first].round) + ": "
                                : std::to_string(next - first) + " in " +
                                      Rounds(marks[first].round, marks[next - 1].round) +
                                      "; round " + std::to_string(marks[first].round) + ": ";
        title += marks[first].text;
        AppendTitle(out, title);
        out += "</g>";
        if (labelled) {
            // Left of its mark where the words would leave the plot.
            const bool left =
                x + half + 3 + LabelWidth(marks[first].label) > scale.left + scale.width;
            AppendText(out, left ? x - half - 3 : x + half + 3, middle + 4, marks[first].label,
                       std::string(" font-size=\"11\" fill=\"") + colour + '"' +
                           (left ? " text-anchor=\"end\"" : ""));
        }
        first = next;
    }
}
