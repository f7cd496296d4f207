#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The bytes some editors put at the start of a UTF-8 file; they are no
// part of its text.
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// What reading a whole file gave.
struct FileRead {
    enum Status { kRead, kMissing, kFolder, kNotRegular, kTooLarge, kFailed } status = kFailed;
    std::string bytes;
    std::string problem;  // a short reason unless kRead
};

// Reads a whole file, "-" being standard input, without blocking beyond a
// stop signal: a FIFO without a writer is waited for together with the
// stop signals (StopRequested is thrown when one arrives), and a named one
// is announced on standard error first. A folder is
// refused as a folder; with `regular_only`, so is anything but a regular
// file (after following links). More than `limit` bytes is refused.
FileRead ReadWholeFile(const std::string& path, std::size_t limit, bool regular_only = false);

// Removes a UTF-8 byte order mark from the start of `text`, if it has one.
void DropByteOrderMark(std::string& text);
