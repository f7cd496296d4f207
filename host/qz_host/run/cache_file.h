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

// One run's hold on a cache path. Made at start, it
// - follows a link to its end, also a link whose target does not exist yet
//   (the record is written to the target and the link kept); a file whose
//   folder does not exist is an error naming the folder; so is a regular
//   file with more than one hard link (which the first write would part),
//   naming the count;
// - holds an advisory lock (fcntl) on "TARGET.lock" for the run, so that a
//   second qz-host on the same cache stops at start, naming the process that
//   holds it; the lock file goes when the run ends;
// - removes the temporary file that a run killed midway left.
// Each error throws HostError(kExitUsage). Nothing here waits for a lock.
class CacheFile {
public:
    explicit CacheFile(const std::string& path);
    ~CacheFile();
    CacheFile(const CacheFile&) = delete;
    CacheFile& operator=(const CacheFile&) = delete;

    const std::string& path() const { return path_; }      // as given
    const std::string& target() const { return target_; }  // what is read and replaced

    // Reads the record; files over 64 KiB are unreadable, as no record is
    // that large. Anything but a regular file is refused unread, so a FIFO
    // never holds up the start.
    CacheContents Read() const;

    // Replaces the target atomically: the bytes go to the temporary file
    // "TARGET.tmp", which is synced and renamed over the old one, and the
    // folder is synced, so that a crash leaves either the old or the new
    // record, never a torn one. The new file keeps the old one's mode, and
    // its owner and group where qz-host may set them (as root); a first one
    // is made with the umask. Throws HostError(kExitRoundFailed) on
    // failure, leaving the old file as it was.
    void Write(const std::vector<unsigned char>& bytes) const;

private:
    std::string path_;
    std::string target_;
    std::string lock_path_;
    int lock_fd_ = -1;
};

// The file that a cache path stands for: a link followed to its end, even
// when its last target does not exist; else the path itself. Throws
// HostError(kExitUsage) for a link loop or a target in a missing folder.
std::string CacheTarget(const std::string& path);
