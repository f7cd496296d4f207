#pragma once

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace qz::test {

// Captures what is written to std::cout (the plug-in's diagnostics) while
// it lives.
class CoutCapture {
public:
    CoutCapture() : previous_(std::cout.rdbuf(buffer_.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(previous_); }
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;

    std::string Text() const { return buffer_.str(); }

    // The captured lines, without their line ends.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream in(buffer_.str());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    void Clear() { buffer_.str(std::string()); }

private:
    std::ostringstream buffer_;
    std::streambuf* previous_;
};

}  // namespace qz::test
