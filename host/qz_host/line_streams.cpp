/*
 * Gathers written characters in line_ through overflow, which xsputn calls for each character of a
 * block, until a newline makes EndLine send the prefix, line and any note to the target in one
 * write.
 */
#include "host/qz_host/line_streams.h"

#include "host/qz_host/run/event_output.h"

PrefixingLineBuffer::~PrefixingLineBuffer() {
    // A last line without a newline is still written, completed with one.
    if (!line_.empty()) EndLine();
}

void PrefixingLineBuffer::EndLine() {
    std::string whole = prefix_ + line_ + "\n";
    // Readable output's own word on the line, under it.
    const std::string note = ReadableNoteAfter(line_);
    if (!note.empty()) whole += note + "\n";
    const std::streamsize size = static_cast<std::streamsize>(whole.size());
    if (target_->sputn(whole.data(), size) != size || target_->pubsync() != 0) failed_ = true;
    line_.clear();
}

PrefixingLineBuffer::int_type PrefixingLineBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char character = traits_type::to_char_type(c);
    if (character == '\n') {
        EndLine();
        if (failed_) return traits_type::eof();
    } else {
        line_.push_back(character);
    }
    return c;
}

std::streamsize PrefixingLineBuffer::xsputn(const char* text, std::streamsize count) {
    for (std::streamsize i = 0; i < count; ++i) {
        if (traits_type::eq_int_type(overflow(traits_type::to_int_type(text[i])),
                                     traits_type::eof())) {
            return i;
        }
    }
    return count;
}

// An unfinished line stays in line_, so a flush alone does not push it out.
int PrefixingLineBuffer::sync() { return failed_ || target_->pubsync() != 0 ? -1 : 0; }
