/*
 * Reads a small cache file into a status with its bytes or a problem text, and replaces it by way
 * of a temporary file. The temporary name derives from the link's target, so writing and stale
 * removal agree on one name beside the real file. A write creates, fills, sets the mode, syncs,
 * closes, renames and then syncs the directory, and that order is what protects the old record.
 */
#include "host/qz_host/cache_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/qz_host/errors.h"
#include "host/qz_host/file_reading.h"

namespace {

constexpr std::size_t kLargestCache = 64 * 1024;

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor over, so that the destructor does not close the same number a second
    // time.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Reads errno, so call it directly after the failed call, before anything else can change it.
[[noreturn]] void Fail(const std::string& path, const char* step) {
    throw HostError(kExitRoundFailed,
                    "cannot write the cache " + path + ": " + step + ": " + std::strerror(errno));
}

}  // namespace

CacheContents ReadCacheFile(const std::string& path) {
    CacheContents contents;
    FileRead read = ReadWholeFile(path, kLargestCache, true);
    switch (read.status) {
        case FileRead::kRead:
            contents.status = CacheContents::kRead;
            contents.bytes.assign(read.bytes.begin(), read.bytes.end());
            break;
        case FileRead::kMissing:
            contents.status = CacheContents::kMissing;
            break;
        case FileRead::kFolder:
        case FileRead::kNotRegular:
            contents.status = CacheContents::kNotRegular;
            contents.problem = read.problem;
            break;
        case FileRead::kTooLarge:
            contents.status = CacheContents::kUnreadable;
            contents.problem = "larger than 64 KiB, so not a cached record";
            break;
        case FileRead::kFailed:
            contents.status = CacheContents::kUnreadable;
            contents.problem = read.problem;
            break;
    }
    return contents;
}

std::string CacheTarget(const std::string& path) {
    std::error_code error;
    // is_symlink is false for a missing file, so a first write uses the path as given.
    if (!std::filesystem::is_symlink(path, error)) return path;
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
    return error ? path : target.string();
}

std::string CacheTemporary(const std::string& path) { return CacheTarget(path) + ".tmp"; }

void RemoveStaleTemporary(const std::string& path) { ::unlink(CacheTemporary(path).c_str()); }

void WriteCacheFile(const std::string& link, const std::vector<unsigned char>& bytes) {
    const std::string path = CacheTarget(link);
    const std::string temporary = CacheTemporary(link);
    // O_NOFOLLOW makes the open fail if the temporary name is itself a link; O_TRUNC empties a
    // leftover.
    Descriptor fd(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.get() < 0) Fail(path, "creating its temporary file");
    bool done = false;
    // Unlinks the temporary on a throw before the rename has succeeded; the locals it refers to
    // are declared earlier and outlive it.
    struct RemoveUnlessDone {
        const std::string& name;
        const bool& done;
        ~RemoveUnlessDone() {
            if (!done) ::unlink(name.c_str());
        }
    } cleanup{temporary, done};

    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t put = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) Fail(path, "writing");
        written += static_cast<std::size_t>(put);
    }
    // The umask may have cut the mode given to open; fchmod is not subject to it.
    if (::fchmod(fd.get(), 0644) != 0) Fail(path, "setting its mode");
    // The data must be on disk before the rename, or a crash could leave the final name on
    // incomplete bytes.
    if (::fsync(fd.get()) != 0) Fail(path, "syncing");
    if (::close(fd.release()) != 0) Fail(path, "closing");
    if (::rename(temporary.c_str(), path.c_str()) != 0) Fail(path, "renaming");
    done = true;

    std::string directory = std::filesystem::path(path).parent_path().string();
    // A bare name such as record.bin has an empty parent path, which open would reject.
    if (directory.empty()) directory = ".";
    Descriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || ::fsync(dir.get()) != 0) Fail(path, "syncing its directory");
}
