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

// Sends what is written to std::cout nowhere while it lives, so that long
// runs pay only for formatting the plug-in's diagnostics.
class CoutDiscard {
public:
    CoutDiscard() : previous_(std::cout.rdbuf(&null_)) {}
    ~CoutDiscard() { std::cout.rdbuf(previous_); }
    CoutDiscard(const CoutDiscard&) = delete;
    CoutDiscard& operator=(const CoutDiscard&) = delete;

private:
    // Takes every character and keeps none.
    class NullBuffer : public std::streambuf {
    protected:
        int_type overflow(int_type c) override { return traits_type::not_eof(c); }
        std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
    };

    NullBuffer null_;
    std::streambuf* previous_;
};

}  // namespace qz::test
