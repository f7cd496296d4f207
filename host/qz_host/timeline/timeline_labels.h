#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the words beside the marks of a lane go, so that no two of them
// overlap: each label takes the first row where its box is free, beside its
// mark on the right or else on the left; one that fits nowhere whole is
// shortened to the room there is (its whole text stays in its title), and
// one without room even for that is left to a numbered note below the lane.

// How wide a text of `font_size` pixels is drawn, at the most: the widest
// letters of the picture's sans-serif font, per character.
double TextWidth(std::string_view text, double font_size);

struct PlacedLabel {
    std::string text;  // as drawn: whole, shortened with "...", or a note's "[N]"
    std::size_t row = 0;
    double x = 0;  // where the text starts, or ends with `end_anchored`
    bool end_anchored = false;
    bool shortened = false;
    std::optional<std::size_t> note;  // the note's number, from 1
};

class LabelRows {
public:
    // Labels stay within [left, right]; `rows` rows, the first beside the marks.
    LabelRows(double left, double right, std::size_t rows, double font_size);

    // Room taken in a row by something else: a bar, or words inside one.
    void Reserve(std::size_t row, double from, double to);
    // A label for the mark at `x`, `clearance` its half width.
    PlacedLabel Place(double x, double clearance, const std::string& text);
    // The rows that hold a label.
    std::size_t RowsUsed() const { return rows_used_; }
    std::size_t Notes() const { return notes_; }

private:
    struct Span {
        double from;
        double to;
    };
    bool Free(std::size_t row, double from, double to) const;
    // `text` whole beside the mark in the first row with room for it.
    bool Beside(double x, double clearance, const std::string& text, PlacedLabel& placed);
    void Take(PlacedLabel& placed, std::size_t row, double from, double to, bool end_anchored);
    // The widest free room beside `x` in `row`, right first: its edges.
    std::optional<Span> Room(std::size_t row, double x, double clearance, bool right) const;

    double left_;
    double right_;
    double font_size_;
    std::vector<std::vector<Span>> taken_;
    std::size_t rows_used_ = 0;
    std::size_t notes_ = 0;
};
