/*
 * Looks up the known key closest to a mistyped one. NearestKey scores the candidates with Edits,
 * which fills a table of distances between prefixes, and keeps the lowest score within a limit
 * that grows with the key's length. SameLetter makes the comparisons, so letter case costs
 * nothing.
 */
#include "host/qz_host/run/nearest_key.h"

#include <algorithm>
#include <cctype>

namespace {

bool SameLetter(char a, char b) {
    // tolower is undefined for negative values other than EOF, hence the casts.
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
}

// Edits between two keys, counting a swap of neighbours as one.
std::size_t Edits(std::string_view a, std::string_view b) {
    const std::size_t width = b.size() + 1;
    // d holds the table row by row: at(i, j) is the distance from a's first i letters to b's first
    // j.
    std::vector<std::size_t> d((a.size() + 1) * width);
    const auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * width + j]; };
    for (std::size_t i = 0; i <= a.size(); ++i) at(i, 0) = i;
    for (std::size_t j = 0; j <= b.size(); ++j) at(0, j) = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = SameLetter(a[i - 1], b[j - 1]) ? 0 : 1;
            at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + change});
            // "lable" and "label" differ by one swap: at(3, 3) + 1 = 1, where two changes would
            // cost 2.
            if (i > 1 && j > 1 && SameLetter(a[i - 1], b[j - 2]) &&
                SameLetter(a[i - 2], b[j - 1])) {
                at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
            }
        }
    }
    return at(a.size(), b.size());
}

}  // namespace

std::optional<std::string_view> NearestKey(std::string_view key,
                                           const std::vector<std::string_view>& known) {
    // One slip per four letters, at least one.
    const std::size_t allowed = std::max<std::size_t>(1, key.size() / 4);
    std::optional<std::string_view> nearest;
    // One past the limit: a key of 8 letters accepts 2 edits, not 3.
    std::size_t best = allowed + 1;
    for (std::string_view candidate : known) {
        const std::size_t edits = Edits(key, candidate);
        if (edits < best) {
            best = edits;
            nearest = candidate;
        }
    }
    return nearest;
}
