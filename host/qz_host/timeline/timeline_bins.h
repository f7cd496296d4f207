#pragma once

#include <cstddef>
#include <vector>

// Rounds gathered into the columns of a picture, so that a long run fits
// its width: `size` rounds per column, from round `first` on.
struct RoundBins {
    unsigned first = 0;
    unsigned size = 1;
    std::size_t count = 0;

    std::size_t ColumnOf(unsigned round) const { return (round - first) / size; }
    // Rounds the columns span (the last column may reach past the run).
    double Span() const { return static_cast<double>(count) * size; }
};

// The fewest rounds per column that keep the columns of rounds `first` to
// `last` within `max_columns`.
RoundBins BinRounds(unsigned first, unsigned last, std::size_t max_columns);

// One column of a per-round series: its first, last, lowest and highest
// known value, all kUnknown when no round of it is known. A change inside
// a column shows as low != high, so binning never hides one.
struct BinSpan {
    int first;
    int last;
    int low;
    int high;
};

// `series` is indexed by round.
std::vector<BinSpan> BinSeries(const std::vector<int>& series, const RoundBins& bins);
