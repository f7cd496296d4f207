/*
 * Gathers rounds into columns and reduces a per-round series to one span per column. BinSeries
 * needs bins whose range reaches the end of its series, or a round would fall past the last
 * column.
 */
#include "host/qz_host/timeline/timeline_bins.h"

#include <algorithm>

#include "host/qz_host/timeline/timeline_model.h"

RoundBins BinRounds(unsigned first, unsigned last, std::size_t max_columns) {
    RoundBins bins;
    bins.first = first;
    const std::size_t rounds = last >= first ? std::size_t{last - first} + 1 : 1;
    const std::size_t columns = std::max<std::size_t>(max_columns, 1);
    // Both divisions round up: 1000 rounds in at most 300 columns give 1299 / 300 = 4 rounds each,
    // and so 250 columns.
    bins.size = static_cast<unsigned>((rounds + columns - 1) / columns);
    bins.count = (rounds + bins.size - 1) / bins.size;
    return bins;
}

std::vector<BinSpan> BinSeries(const std::vector<int>& series, const RoundBins& bins) {
    std::vector<BinSpan> spans(bins.count, BinSpan{kUnknown, kUnknown, kUnknown, kUnknown});
    for (std::size_t round = bins.first; round < series.size(); ++round) {
        const int value = series[round];
        if (value == kUnknown) continue;
        BinSpan& span = spans[bins.ColumnOf(static_cast<unsigned>(round))];
        if (span.first == kUnknown) {
            span = BinSpan{value, value, value, value};
            continue;
        }
        span.last = value;
        span.low = std::min(span.low, value);
        span.high = std::max(span.high, value);
    }
    return spans;
}
