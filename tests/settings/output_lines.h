#pragma once

#include <string>
#include <vector>

namespace qz::test {

// The lines of `lines` that start with `prefix`.
inline std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines,
                                                  const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& line : lines) {
        if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    }
    return found;
}

}  // namespace qz::test
