#include "host/qz_host/cache_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/qz_host/errors.h"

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
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

[[noreturn]] void Fail(const std::string& path, const char* step) {
    throw HostError(kExitRoundFailed,
                    "cannot write the cache " + path + ": " + step + ": " + std::strerror(errno));
}

}  // namespace

CacheContents ReadCacheFile(const std::string& path) {
    CacheContents contents;
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return contents;
        contents.status = CacheContents::kUnreadable;
        contents.problem = std::strerror(errno);
        return contents;
    }
    unsigned char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            contents.status = CacheContents::kUnreadable;
            contents.problem = std::strerror(errno);
            return contents;
        }
        if (got == 0) break;
        contents.bytes.insert(contents.bytes.end(), buffer, buffer + got);
        if (contents.bytes.size() > kLargestCache) {
            contents.status = CacheContents::kUnreadable;
            contents.problem = "larger than 64 KiB, so not a cached record";
            return contents;
        }
    }
    contents.status = CacheContents::kRead;
    return contents;
}

void WriteCacheFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::string temporary = path + ".XXXXXX";
    Descriptor fd(::mkstemp(temporary.data()));
    if (fd.get() < 0) Fail(path, "creating a temporary file");
    bool done = false;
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
    if (::fchmod(fd.get(), 0644) != 0) Fail(path, "setting its mode");
    if (::fsync(fd.get()) != 0) Fail(path, "syncing");
    if (::close(fd.release()) != 0) Fail(path, "closing");
    if (::rename(temporary.c_str(), path.c_str()) != 0) Fail(path, "renaming");
    done = true;

    std::string directory = std::filesystem::path(path).parent_path().string();
    if (directory.empty()) directory = ".";
    Descriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || ::fsync(dir.get()) != 0) Fail(path, "syncing its directory");
}
