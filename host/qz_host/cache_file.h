#pragma once

#include <string>
#include <vector>

// The cache file holds one published record, byte for byte as the device
// handed it to SendSP.

struct CacheContents {
    enum Status { kMissing, kRead, kUnreadable } status = kMissing;
    std::vector<unsigned char> bytes;
    std::string problem;  // for kUnreadable
};

// Reads a cache file; files over 64 KiB are unreadable, as no record is
// that large.
CacheContents ReadCacheFile(const std::string& path);

// Replaces the file atomically: the bytes go to a new file in the same
// directory, which is synced and then renamed over the old one, and the
// directory is synced, so that a crash leaves either the old or the new
// record, never a torn one. Throws HostError(kExitRoundFailed) on failure,
// leaving the old file as it was.
void WriteCacheFile(const std::string& path, const std::vector<unsigned char>& bytes);
