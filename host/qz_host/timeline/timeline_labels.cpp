#include "host/qz_host/timeline/timeline_labels.h"

#include <algorithm>

namespace {

// Room between a label and its mark, and between two labels.
constexpr double kGap = 3;
// A shortened label keeps at least this many characters before its "...".
constexpr std::size_t kShortest = 6;
constexpr std::string_view kEllipsis = "...";

// The first `count` characters of UTF-8 `text`.
std::string Characters(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t seen = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && seen++ == count) break;
    }
    return std::string(text.substr(0, at));
}

std::size_t CharacterCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

double TextWidth(std::string_view text, double font_size) {
    // DejaVu Sans, the widest of the fonts the picture names: no small
    // letter or digit but m and w is wider than 0.64 of the font's size, no
    // capital but M and W wider than 0.8; those and the widest signs take a
    // whole size, as does a character beyond ASCII (CJK).
    double width = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) == 0x80) continue;
        if (byte >= 0x80 || std::string_view("mwMW@%").find(c) != std::string_view::npos) {
            width += font_size;
        } else if (c >= 'A' && c <= 'Z') {
            width += 0.8 * font_size;
        } else {
            width += 0.64 * font_size;
        }
    }
    return width;
}

LabelRows::LabelRows(double left, double right, std::size_t rows, double font_size)
    : left_(left), right_(right), font_size_(font_size), taken_(std::max<std::size_t>(rows, 1)) {}

void LabelRows::Reserve(std::size_t row, double from, double to) {
    if (row < taken_.size()) taken_[row].push_back({from, to});
}

bool LabelRows::Free(std::size_t row, double from, double to) const {
    if (from < left_ || to > right_) return false;
    for (const Span& span : taken_[row]) {
        if (from < span.to + kGap && span.from < to + kGap) return false;
    }
    return true;
}

std::optional<LabelRows::Span> LabelRows::Room(std::size_t row, double x, double clearance,
                                               bool right) const {
    if (right) {
        const double from = x + clearance + kGap;
        double to = right_;
        for (const Span& span : taken_[row]) {
            if (span.to + kGap > from && span.from - kGap < to) {
                if (span.from - kGap <= from) return std::nullopt;
                to = span.from - kGap;
            }
        }
        if (to <= from) return std::nullopt;
        return Span{from, to};
    }
    const double to = x - clearance - kGap;
    double from = left_;
    for (const Span& span : taken_[row]) {
        if (span.from - kGap < to && span.to + kGap > from) {
            if (span.to + kGap >= to) return std::nullopt;
            from = span.to + kGap;
        }
    }
    if (to <= from) return std::nullopt;
    return Span{from, to};
}

bool LabelRows::Beside(double x, double clearance, const std::string& text, PlacedLabel& placed) {
    const double width = TextWidth(text, font_size_);
    // Right of the mark in any row before left of it, where words are read
    // as those of the mark before them.
    for (const bool right : {true, false}) {
        for (std::size_t row = 0; row < taken_.size(); ++row) {
            const double from = right ? x + clearance + kGap : x - clearance - kGap - width;
            if (!Free(row, from, from + width)) continue;
            Take(placed, row, from, from + width, !right);
            placed.text = text;
            return true;
        }
    }
    return false;
}

void LabelRows::Take(PlacedLabel& placed, std::size_t row, double from, double to,
                     bool end_anchored) {
    taken_[row].push_back({from, to});
    rows_used_ = std::max(rows_used_, row + 1);
    placed.row = row;
    placed.x = end_anchored ? to : from;
    placed.end_anchored = end_anchored;
}

PlacedLabel LabelRows::Place(double x, double clearance, const std::string& text) {
    PlacedLabel placed;
    // Whole, right of the mark in the first row with room, else left.
    if (Beside(x, clearance, text, placed)) return placed;
    // Shortened to the widest room beside the mark, on its right when that
    // holds a shortened label at all.
    const double shortest =
        TextWidth(Characters(text, kShortest), font_size_) + TextWidth(kEllipsis, font_size_);
    std::optional<Span> best;
    std::size_t best_row = 0;
    bool best_right = true;
    for (const bool right : {true, false}) {
        for (std::size_t row = 0; row < taken_.size(); ++row) {
            const std::optional<Span> room = Room(row, x, clearance, right);
            const bool enough = best && best_right && !right && best->to - best->from >= shortest;
            if (room && !enough && (!best || room->to - room->from > best->to - best->from)) {
                best = room;
                best_row = row;
                best_right = right;
            }
        }
    }
    if (best) {
        std::size_t keep = CharacterCount(text);
        std::string shortened;
        while (keep > kShortest) {
            shortened = Characters(text, --keep) + std::string(kEllipsis);
            if (TextWidth(shortened, font_size_) <= best->to - best->from) break;
        }
        const double used = TextWidth(shortened, font_size_);
        if (!shortened.empty() && used <= best->to - best->from) {
            placed.text = shortened;
            placed.shortened = true;
            if (best_right) {
                Take(placed, best_row, best->from, best->from + used, false);
            } else {
                Take(placed, best_row, best->to - used, best->to, true);
            }
            return placed;
        }
    }
    // A numbered note, its number beside the mark where it fits, else the
    // note alone.
    placed.note = ++notes_;
    Beside(x, clearance, "[" + std::to_string(*placed.note) + "]", placed);
    return placed;
}
