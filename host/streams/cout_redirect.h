#pragma once

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

// Where std::cout goes: the plug-in writes its diagnostic lines there, and a
// host or a test points it elsewhere for a while. Each type puts the
// previous buffer back when it goes.
namespace qz::streams {

// Takes every character and keeps none.
class DiscardingBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
};

// Points std::cout at `buffer` while it lives.
class CoutRedirect {
public:
    explicit CoutRedirect(std::streambuf* buffer);
    ~CoutRedirect();
    CoutRedirect(const CoutRedirect&) = delete;
    CoutRedirect& operator=(const CoutRedirect&) = delete;

private:
    std::streambuf* previous_;
};

// Sends what is written to std::cout nowhere while it lives, so that the
// plug-in's diagnostics cost only their formatting.
class CoutDiscard {
public:
    CoutDiscard() = default;

private:
    DiscardingBuffer discard_;
    CoutRedirect redirect_{&discard_};
};

// Keeps what is written to std::cout while it lives.
class CoutCapture {
public:
    CoutCapture() = default;

    std::string Text() const { return buffer_.str(); }
    // The captured lines, without their line ends.
    std::vector<std::string> Lines() const;
    void Clear() { buffer_.str(std::string()); }

private:
    std::stringbuf buffer_{std::ios_base::out};
    CoutRedirect redirect_{&buffer_};
};

}  // namespace qz::streams
