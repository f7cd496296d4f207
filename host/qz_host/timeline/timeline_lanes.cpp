/*
 * Appends the strips of the picture to `out` as SVG. Levels and status are first reduced by
 * BinSeries to one span per column, then drawn from left to right; alarm bars and marks are walked
 * in list order, and neighbours too close to tell apart become one element, so both lists have to
 * be sorted by round. Bars, marks and words share the rows of a MarkLabels: DrawAlarmBars and
 * ReserveMarks take their room there, and DrawMarks places words in what is left, so it has to
 * come last.
 */
#include "host/qz_host/timeline/timeline_lanes.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "host/qz_host/timeline/timeline_svg_text.h"

namespace {

// A path's data in absolute commands, with runs of horizontal moves joined.
class PathData {
public:
    // Starts a new piece of the path, so a horizontal line before a gap is not overwritten by one
    // after it.
    void Move(double x, double y) {
        AppendPoint(out_, 'M', x, y);
        last_horizontal_ = std::string::npos;
    }
    void Horizontal(double x) {
        // Two horizontal lines in a row become one by cutting the text back to where the first
        // began: H 10 and then H 20 leave H 20. This holds because the callers go from left to
        // right at one height.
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
    // Where the closing H command starts in out_, or npos when the path ends in another command.
    std::size_t last_horizontal_ = std::string::npos;
};

// More marks in a lane than this carry their words in their titles only.
constexpr std::size_t kMostLabelledMarks = 6;

std::string Rounds(unsigned first, unsigned last) {
    return first == last ? "round " + std::to_string(first)
                         : "rounds " + std::to_string(first) + " to " + std::to_string(last);
}

}  // namespace

int DrawLevels(std::string& out, const RoundScale& scale, const std::vector<int>& levels,
               Lane lane) {
    const std::vector<BinSpan> spans = BinSeries(levels, scale.bins);
    // Starting at 1 keeps the division below from dividing by zero when no level is above 0, and
    // puts such a line at the lane's foot.
    int top = 1;
    for (const BinSpan& span : spans) top = std::max(top, span.high);
    const auto y = [&](int level) {
        // SVG counts y downwards: in a lane with top 10 and height 40 and a highest level of 4,
        // level 4 lies at 10, level 1 at 40 and level 0 at 50.
        return lane.top + lane.height - static_cast<double>(level) / top * lane.height;
    };
    // The last column may hold fewer rounds than the others: 10 levels from round 0 in columns of
    // 4 end at X(10), not at X(12).
    const double end = scale.X(static_cast<double>(levels.size()));
    PathData path;
    bool drawing = false;
    int level = 0;
    for (std::size_t column = 0; column < spans.size(); ++column) {
        const BinSpan& span = spans[column];
        // An unknown column leaves a gap; the next known one starts with a Move instead of a line
        // across it.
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
            // The step from the level the previous column ended on, drawn on the border between
            // the two.
            path.Vertical(y(span.first));
        }
        // The range is a vertical stroke in the middle of the column. With first 2, high 5, low 1
        // and last 3 the line arrives at 2, goes to 5, down to 1 and back to 3, and so leaves at
        // the level the next column continues from.
        if (span.low != span.high) {
            path.Horizontal((left + right) / 2);
            path.Vertical(y(span.high));
            path.Vertical(y(span.low));
            path.Vertical(y(span.last));
        }
        path.Horizontal(right);
        level = span.last;
    }
    // Without a known level there is no element at all, but the caller still gets a head level of
    // 1.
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
        // A highest value of 0 means that the whole column was in alarm; a lowest of 0 below a
        // higher one means that it held both states.
        if (span.high == 0) return kAlarm;
        return span.low == 0 ? kBoth : kNormal;
    };
    const double end = scale.X(static_cast<double>(status.size()));
    out += "<g class=\"status\">";
    for (std::size_t column = 0; column < spans.size();) {
        const State state = state_of(spans[column]);
        // Neighbouring columns of one state become a single rectangle, which keeps the picture
        // small and free of seams.
        std::size_t next = column + 1;
        while (next < spans.size() && state_of(spans[next]) == state) ++next;
        const double left = scale.ColumnX(column);
        const double width = std::min(scale.ColumnX(next), end) - left;
        if (state != kNone) {
            AppendRect(out, left, lane.top, width, lane.height,
                       state == kAlarm ? kAlarmStateColour : kNormalStateColour);
        }
        // Painted after the full rectangle in the normal colour, and so over its upper half; the
        // other order would hide the alarm.
        if (state == kBoth)
            AppendRect(out, left, lane.top, width, lane.height / 2, kAlarmStateColour);
        column = next;
    }
    out += "</g>";
}

void DrawAlarmBars(std::string& out, const RoundScale& scale, const std::vector<AlarmBar>& bars,
                   Lane lane, unsigned last_round, const std::string& data_attributes,
                   const char* colour, MarkLabels* labels) {
    constexpr double kNarrowest = 2;
    const auto right_of = [&](const AlarmBar& bar) {
        const double left = scale.X(bar.raised);
        // A cleared bar ends where the slot of its clearing round begins, an open one at the far
        // edge of the last round's slot. An alarm cleared in the round it was raised would have no
        // width, hence the minimum.
        const double right = scale.X(bar.cleared ? *bar.cleared : last_round + 1.0);
        return std::max(right, left + kNarrowest);
    };
    for (std::size_t first = 0; first < bars.size();) {
        double right = right_of(bars[first]);
        std::size_t next = first + 1;
        // Measured from the furthest edge of the group so far, so bars join in a chain: 10 to 12,
        // 12.5 to 14.5 and 15 to 17 become one bar from 10 to 17.
        while (next < bars.size() && scale.X(bars[next].raised) <= right + 1) {
            right = std::max(right, right_of(bars[next]));
            ++next;
        }
        const AlarmBar& opened = bars[first];
        const AlarmBar& closed = bars[next - 1];
        std::size_t open = 0;
        // Counted over the whole group, as `closed` speaks for its last bar alone.
        for (std::size_t i = first; i < next; ++i) open += bars[i].cleared ? 0 : 1;
        const std::string cleared = closed.cleared ? std::to_string(*closed.cleared) : "end";
        out += "<g class=\"alarm-bar\"";
        out += data_attributes;
        out += " data-alarm-id=\"";
        AppendEscaped(out, opened.alarm_id);
        out += "\" data-raised=\"" + std::to_string(opened.raised) + "\" data-cleared=\"" +
               cleared + "\" data-alarms=\"" + std::to_string(next - first) + "\" data-open=\"" +
               std::to_string(open) + "\">";
        const double left = scale.X(opened.raised);
        AppendRect(out, left, lane.top, right - left, lane.height, colour);
        if (!closed.cleared) {
            // An arrow at the end: the alarm goes on past the picture.
            std::string d;
            // The limits keep the arrow inside a narrow bar: from 100 to 102 its tip is at 101 and
            // its base at 100.
            const double tip = std::max(right - 1, left + 1);
            const double base = std::max(tip - lane.height / 2, left);
            AppendPoint(d, 'M', base, lane.top + 2);
            AppendPoint(d, 'L', tip, lane.top + lane.height / 2);
            AppendPoint(d, 'L', base, lane.top + lane.height - 2);
            out += "<path class=\"open-end\" fill=\"#ffffff\" d=\"" + d + "z\"/>";
        }
        std::string title;
        if (next - first == 1) {
            title = opened.alarm_id + " raised in round " + std::to_string(opened.raised);
            if (!opened.raised_detail.empty()) title += " (" + opened.raised_detail + ")";
            title += opened.cleared
                         ? ", cleared in round " + cleared
                         : ", still raised at the end (round " + std::to_string(last_round) + ")";
            if (!opened.cleared_detail.empty()) title += " (" + opened.cleared_detail + ")";
        } else {
            title = std::to_string(next - first) + " alarms " + opened.alarm_id + " in " +
                    Rounds(opened.raised, closed.cleared ? *closed.cleared : last_round);
            if (open > 0) {
                title += ", " + std::to_string(open) + " of them still raised at the end";
            }
        }
        AppendTitle(out, title);
        out += "</g>";
        // Labels placed later in the first row then keep clear of the bar.
        if (labels != nullptr) labels->rows.Reserve(0, left, right);
        const std::string& detail = opened.raised_detail;
        constexpr double kFont = MarkLabels::kLabelFontSize;
        // The 8 is the 4 pixels left free on either side of the words; as TextWidth gives an upper
        // bound, they stay inside the bar.
        if (next - first == 1 && !detail.empty() && TextWidth(detail, kFont) + 8 < right - left) {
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
            // From the top corner, small letters being relative moves: to the right corner, the
            // bottom and the left, with z closing the last side.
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
            // The strokes stay one pixel inside `half`: 6 gives a square of 10 from x - 5 to x +
            // 5. The relative m lifts the pen from the lower right corner to the upper right for
            // the second diagonal.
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

double MarkX(const RoundScale& scale, unsigned round) {
    // The middle of the round's own slot, 7.5 for round 7. In wider columns the middle of the
    // column is used, so all marks of one column share a place.
    if (scale.bins.size == 1) return scale.X(round + 0.5);
    const std::size_t column = scale.bins.ColumnOf(round);
    return (scale.ColumnX(column) + scale.ColumnX(column + 1)) / 2;
}

double MarkHalf(Lane lane) { return std::min(lane.height / 2, 6.0); }

void ReserveMarks(MarkLabels& labels, const RoundScale& scale, const std::vector<RoundMark>& marks,
                  Lane lane) {
    const double half = MarkHalf(lane);
    // All marks are entered before the first label, or the words of one could cover the shape of
    // the next. Marks of one column enter the same span again, which does no harm.
    for (const RoundMark& mark : marks) {
        const double x = MarkX(scale, mark.round);
        labels.rows.Reserve(0, x - half, x + half);
    }
}

void DrawMarks(std::string& out, const RoundScale& scale, const std::vector<RoundMark>& marks,
               Lane lane, MarkShape shape, const char* colour, const char* css_class,
               MarkLabels* labels) {
    const double middle = lane.top + lane.height / 2;
    const double half = MarkHalf(lane);
    // Words beside the marks only where there is room for them.
    const bool labelled =
        labels != nullptr && scale.bins.size == 1 && marks.size() <= kMostLabelledMarks;
    for (std::size_t first = 0; first < marks.size();) {
        const std::size_t column = scale.bins.ColumnOf(marks[first].round);
        // Only neighbours in the list are compared, so marks of one column have to follow each
        // other.
        std::size_t next = first + 1;
        while (next < marks.size() && scale.bins.ColumnOf(marks[next].round) == column) ++next;
        const double x = MarkX(scale, marks[first].round);
        out += "<g class=\"";
        out += css_class;
        out += "\" data-round=\"" + std::to_string(marks[first].round) + "\" data-marks=\"" +
               std::to_string(next - first) + "\">";
        DrawMarkShape(out, shape, x, middle, half, colour);
        // Three marks from rounds 8 to 11 read "3 in rounds 8 to 11; round 8: ", followed by the
        // text of the first.
        std::string title = next - first == 1
                                ? "round " + std::to_string(marks[first].round) + ": "
                                : std::to_string(next - first) + " in " +
                                      Rounds(marks[first].round, marks[next - 1].round) +
                                      "; round " + std::to_string(marks[first].round) + ": ";
        title += marks[first].text;
        AppendTitle(out, title);
        out += "</g>";
        if (labelled) {
            const std::string& words = marks[first].label;
            // `half` is also what ReserveMarks used, so a label on the right can start just past
            // its own mark's room: with 6, at x + 9 after the gap of 3.
            const PlacedLabel placed = labels->rows.Place(x, half, words);
            if (placed.note) {
                labels->notes.push_back("[" + std::to_string(*placed.note) + "] round " +
                                        std::to_string(marks[first].round) + ": " + words);
            }
            // Empty when not even the note's number fits beside the mark; the words are then in
            // the list of notes.
            if (!placed.text.empty()) {
                out += "<text class=\"label\" x=\"";
                AppendNumber(out, placed.x);
                out += "\" y=\"";
                AppendNumber(out, labels->first_baseline +
                                      static_cast<double>(placed.row) * MarkLabels::kRowHeight);
                out += std::string("\" font-size=\"11\" fill=\"") + colour + '"' +
                       (placed.end_anchored ? " text-anchor=\"end\"" : "") + '>';
                AppendEscaped(out, placed.text);
                // The whole words are added as a title where the drawn text is not the full label.
                if (placed.shortened || placed.note) AppendTitle(out, words);
                out += "</text>";
            }
        }
        first = next;
    }
}
