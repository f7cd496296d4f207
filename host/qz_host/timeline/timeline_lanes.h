#pragma once

#include <string>
#include <vector>

#include "host/qz_host/timeline/timeline_bins.h"
#include "host/qz_host/timeline/timeline_labels.h"
#include "host/qz_host/timeline/timeline_model.h"

// The lanes of a timeline picture: one strip across the rounds each, drawn
// as SVG elements into a text.

// Where the rounds lie across the picture: round r takes the slot from X(r)
// to X(r + 1).
struct RoundScale {
    double left = 0;
    double width = 0;
    RoundBins bins;

    double X(double round) const { return left + (round - bins.first) / bins.Span() * width; }
    double ColumnX(std::size_t column) const {
        return X(bins.first + static_cast<double>(column) * bins.size);
    }
    double SlotWidth() const { return width / bins.Span(); }
};

struct Lane {
    double top = 0;
    double height = 0;
};

// The colours a reader and the browser test tell apart.
inline constexpr char kAlarmBarColour[] = "#d62728";
inline constexpr char kOtherAlarmColour[] = "#8c564b";
inline constexpr char kLevelColour[] = "#1f4e79";
inline constexpr char kAlarmStateColour[] = "#f0a020";
inline constexpr char kNormalStateColour[] = "#d3e8d3";
inline constexpr char kAbsorbedColour[] = "#7b3fa0";
inline constexpr char kCacheColour[] = "#1f77b4";
inline constexpr char kFailedCallColour[] = "#111111";

// The words beside the marks of one lane: the rows they may take, the first
// beside the marks and the others below it, and the notes of the labels that
// found no room, which the picture lists below the lane's device.
struct MarkLabels {
    MarkLabels(const RoundScale& scale, std::size_t rows, double first_baseline)
        : rows(scale.left, scale.left + scale.width, rows, kLabelFontSize),
          first_baseline(first_baseline) {}

    static constexpr double kLabelFontSize = 11;
    static constexpr double kRowHeight = 14;

    LabelRows rows;
    double first_baseline;
    std::vector<std::string> notes;  // "[N] round R: text"
};

// A step line of the levels, 0 at the lane's foot and the highest level seen
// (at least 1) at its head; a column whose rounds differ shows their range.
// Returns the level drawn at the lane's head.
int DrawLevels(std::string& out, const RoundScale& scale, const std::vector<int>& levels,
               Lane lane);

// The record's status: normal, in alarm (0), or, in a column of both, half of
// each.
void DrawStatus(std::string& out, const RoundScale& scale, const std::vector<int>& status,
                Lane lane);

// One bar per alarm from the round it was raised to the round it cleared,
// or open, with an arrow at its end, through the last round of a run that
// ended with it raised. Bars closer than a pixel are drawn as one, which
// says how many it holds and how many of them stay open. Each bar carries
// its device, lane and rounds as data- attributes. The bars' room in the
// first row of `labels` is taken.
void DrawAlarmBars(std::string& out, const RoundScale& scale, const std::vector<AlarmBar>& bars,
                   Lane lane, unsigned last_round, const std::string& data_attributes,
                   const char* colour, MarkLabels* labels = nullptr);

enum class MarkShape { kDiamond, kCircle, kCross };

// A mark's shape centred on (x, middle), `half` its half height.
void DrawMarkShape(std::string& out, MarkShape shape, double x, double middle, double half,
                   const char* colour);

// Where a mark of `round` is drawn across the picture.
double MarkX(const RoundScale& scale, unsigned round);
// The half height of the marks of `lane`.
double MarkHalf(Lane lane);

// Takes the marks' own room in the first row of `labels`, before any label
// of the lane is placed.
void ReserveMarks(MarkLabels& labels, const RoundScale& scale, const std::vector<RoundMark>& marks,
                  Lane lane);

// One mark per column that holds marks; its title lists them. With
// `labels`, and room to tell them apart (one round per column, few marks),
// each mark's words go beside it as `labels` places them.
void DrawMarks(std::string& out, const RoundScale& scale, const std::vector<RoundMark>& marks,
               Lane lane, MarkShape shape, const char* colour, const char* css_class,
               MarkLabels* labels = nullptr);
