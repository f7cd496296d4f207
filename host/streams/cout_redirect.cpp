/*
 * Swaps std::cout's stream buffer for another and puts the old one back on destruction, so nested
 * redirects must end in reverse order.
 */
#include "host/streams/cout_redirect.h"

#include <iostream>

namespace qz::streams {

DiscardingBuffer::int_type DiscardingBuffer::overflow(int_type c) {
    // Returning eof would report a failed write, so an eof argument becomes another value.
    return traits_type::not_eof(c);
}

std::streamsize DiscardingBuffer::xsputn(const char*, std::streamsize count) { return count; }

CoutRedirect::CoutRedirect(std::streambuf* buffer) : previous_(std::cout.rdbuf(buffer)) {}

CoutRedirect::~CoutRedirect() { std::cout.rdbuf(previous_); }

std::vector<std::string> CoutCapture::Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(buffer_.str());
    // "a\n\nb\n" gives "a", "" and "b"; the final line end adds no empty line.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace qz::streams
