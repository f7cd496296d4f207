#pragma once

#include <streambuf>
#include <string>

// Stream buffers that the plug-in's std::cout is pointed at, so that its
// diagnostic lines stay apart from the host's events.

// Writes every complete line to `target` behind a fixed prefix and flushes
// the target at each line end (the plug-in ends every line with a flush);
// below a line that readable output has a note on (ReadableNoteAfter), the
// note.
// A line the target does not take fails the writing stream from then on.
class PrefixingLineBuffer : public std::streambuf {
public:
    PrefixingLineBuffer(std::streambuf* target, std::string prefix)
        : target_(target), prefix_(std::move(prefix)) {}
    ~PrefixingLineBuffer() override;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    void EndLine();

    std::streambuf* target_;
    std::string prefix_;
    std::string line_;
    bool failed_ = false;
};
