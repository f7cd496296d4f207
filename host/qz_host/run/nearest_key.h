#pragma once

#include <optional>
#include <string_view>
#include <vector>

// The known key that an unknown one was most likely meant to be: the one
// fewest edits away (a letter added, dropped, changed or two swapped;
// letter case does not count), when that is close enough to be a slip
// rather than another word. The first in `known` wins a tie.
std::optional<std::string_view> NearestKey(std::string_view key,
                                           const std::vector<std::string_view>& known);
