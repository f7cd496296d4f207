#include "host/qz_host/run/cache_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/qz_host/run/errors.h"
#include "host/qz_host/run/file_reading.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kLargestCache = 64 * 1024;
// As many links as the kernel follows in one path.
constexpr int kLongestLinkChain = 40;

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

[[noreturn]] void WriteFailed(const std::string& path, const char* step) {
    throw HostError(kExitRoundFailed,
                    "cannot write the cache " + path + ": " + step + ": " + std::strerror(errno));
}

std::string FolderOf(const std::string& path) {
    const std::string folder = fs::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// Locks `lock_path` for this process, or names the process that holds it.
// The file may be removed by the run that held it between our open and our
// lock; a lock on a removed file locks nothing, so it is taken again.
int TakeLock(const std::string& cache, const std::string& lock_path) {
    for (;;) {
        Descriptor fd(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
        if (fd.get() < 0) {
            throw HostError(kExitUsage, "cannot lock the cache " + cache + ": " + lock_path + ": " +
                                            std::strerror(errno));
        }
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(fd.get(), F_SETLK, &lock) != 0) {
            if (errno != EACCES && errno != EAGAIN) {
                throw HostError(kExitUsage,
                                "cannot lock the cache " + cache + ": " + std::strerror(errno));
            }
            struct flock holder {};
            holder.l_type = F_WRLCK;
            holder.l_whence = SEEK_SET;
            if (::fcntl(fd.get(), F_GETLK, &holder) == 0 && holder.l_type == F_UNLCK) continue;
            throw HostError(kExitUsage, "cache " + cache + " is in use by process " +
                                            std::to_string(holder.l_pid));
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd.get(), &held) == 0 && ::stat(lock_path.c_str(), &named) == 0 &&
            held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
            return fd.release();
        }
    }
}

// A record replaces the target by a rename, which makes it a new file: any
// other hard link to the old one would keep the old record from then on.
void RefuseMoreNames(const std::string& path, const std::string& target) {
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink < 2) return;
    throw HostError(kExitUsage,
                    "cache " + path + (target == path ? "" : " (a link to " + target + ")") +
                        " has " + std::to_string(info.st_nlink) +
                        " names; a record replaces the file under this name only, and the "
                        "other hard links would keep the old record: remove them, or make "
                        "them symbolic links");
}

}  // namespace

std::string CacheTarget(const std::string& path) {
    fs::path current = path;
    for (int links = 0;; ++links) {
        std::error_code error;
        if (!fs::is_symlink(current, error)) break;
        if (links == kLongestLinkChain) {
            throw HostError(kExitUsage,
                            "cache " + path + ": too many levels of links (a link loop?)");
        }
        const fs::path next = fs::read_symlink(current, error);
        if (error) {
            throw HostError(kExitUsage, "cache " + path + ": cannot read the link " +
                                            current.string() + ": " + error.message());
        }
        current = next.is_absolute() ? next : current.parent_path() / next;
        current = current.lexically_normal();
    }
    const std::string target = current.string();
    const std::string folder = FolderOf(target);
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        throw HostError(kExitUsage, "cache " + path +
                                        (target == path ? "" : " (a link to " + target + ")") +
                                        ": the folder " + folder + " does not exist");
    }
    return target;
}

CacheFile::CacheFile(const std::string& path)
    : path_(path), target_(CacheTarget(path)), lock_path_(target_ + ".lock") {
    RefuseMoreNames(path_, target_);
    lock_fd_ = TakeLock(path_, lock_path_);
    // Left by a run that was killed while it wrote; no other run writes it
    // now that the lock is ours.
    ::unlink((target_ + ".tmp").c_str());
}

CacheFile::~CacheFile() {
    // Removed while still locked: a run that opened it meanwhile sees that it
    // is gone and takes a new one.
    ::unlink(lock_path_.c_str());
    ::close(lock_fd_);
}

CacheContents CacheFile::Read() const {
    CacheContents contents;
    FileRead read = ReadWholeFile(target_, kLargestCache, true);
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

void CacheFile::Write(const std::vector<unsigned char>& bytes) const {
    const std::string& path = target_;
    const std::string temporary = target_ + ".tmp";
    struct stat old {};
    const bool replacing = ::stat(path.c_str(), &old) == 0;
    // A first cache gets the mode that the umask leaves of 0666.
    Descriptor fd(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() < 0) WriteFailed(path, "creating its temporary file");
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
        if (put < 0) WriteFailed(path, "writing");
        written += static_cast<std::size_t>(put);
    }
    if (replacing) {
        // The owner first: a change of owner may clear the set-id bits.
        struct stat mine {};
        if (::fstat(fd.get(), &mine) == 0 &&
            (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid)) {
            // Only root may give a file away; others keep what they may.
            [[maybe_unused]] const int kept = ::fchown(fd.get(), old.st_uid, old.st_gid);
        }
        if (::fchmod(fd.get(), old.st_mode & 07777) != 0) WriteFailed(path, "setting its mode");
    }
    if (::fsync(fd.get()) != 0) WriteFailed(path, "syncing");
    if (::close(fd.release()) != 0) WriteFailed(path, "closing");
    if (::rename(temporary.c_str(), path.c_str()) != 0) WriteFailed(path, "renaming");
    done = true;

    Descriptor folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0 || ::fsync(folder.get()) != 0) WriteFailed(path, "syncing its directory");
}
