#pragma once

#include <string>
#include <vector>

// The cache file holds one published record, byte for byte as the device
// handed it to SendSP.

struct CacheContents {
    enum Status { kMissing, kRead, kNotRegular, kUnreadable } status = kMissing;
    std::vector<unsigned char> bytes;
    std::string problem;  // for kNotRegular and kUnreadable
};

// Reads a cache file; files over 64 KiB are unreadable, as no record is
// that large. Anything but a regular file (after following links) is
// refused unread, so a FIFO never holds up the start.
CacheContents ReadCacheFile(const std::string& path);

// The file that a cache path stands for: the target of a link (followed
// to its end), else the path itself.
std::string CacheTarget(const std::string& path);

// The one temporary file that writing a cache uses: its target's name and
// ".tmp". A write killed midway leaves it; the next run removes it first.
std::string CacheTemporary(const std::string& path);
void RemoveStaleTemporary(const std::string& path);

// Replaces the file (a link's target) atomically: the bytes go to the
// temporary file in the same directory, which is synced and then renamed over the old one, and the
// directory is synced, so that a crash leaves either the old or the new
// record, never a torn one. Throws HostError(kExitRoundFailed) on failure,
// leaving the old file as it was.
void WriteCacheFile(const std::string& path, const std::vector<unsigned char>& bytes);
