#include "host/qz_host/run/file_reading.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "host/qz_host/run/stop_signals.h"

namespace {

FileRead Refusal(FileRead::Status status, std::string problem) {
    FileRead result;
    result.status = status;
    result.problem = std::move(problem);
    return result;
}

}  // namespace

FileRead ReadWholeFile(const std::string& path, std::size_t limit, bool regular_only) {
    const bool standard_input = path == "-";
    const int fd =
        standard_input ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return Refusal(errno == ENOENT ? FileRead::kMissing : FileRead::kFailed,
                       std::strerror(errno));
    }
    struct Closer {
        int fd;
        bool own;
        ~Closer() {
            if (own) ::close(fd);
        }
    } closer{fd, !standard_input};

    struct stat info {};
    if (::fstat(fd, &info) != 0) return Refusal(FileRead::kFailed, std::strerror(errno));
    if (S_ISDIR(info.st_mode)) return Refusal(FileRead::kFolder, "it is a folder");
    if (regular_only && !S_ISREG(info.st_mode)) {
        return Refusal(FileRead::kNotRegular, "it is not a regular file");
    }
    FileRead result;
    char buffer[4096];
    // A FIFO, a terminal or a pipe may hold back its bytes: each read waits
    // for them together with the stop signals.
    const bool may_block = !S_ISREG(info.st_mode);
    // A named FIFO holds qz-host up until a writer has written it and closed
    // it, so qz-host says that it waits: the stop signals are handled by
    // then, which a script that stops it may wait for.
    if (S_ISFIFO(info.st_mode) && !standard_input) {
        std::cerr << "qz-host: waiting for " << path << ", a FIFO, to be written" << std::endl;
    }
    for (;;) {
        if (may_block) WaitUntilReady(fd, POLLIN);
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got < 0) return Refusal(FileRead::kFailed, std::strerror(errno));
        if (got == 0) break;
        result.bytes.append(buffer, static_cast<std::size_t>(got));
        if (result.bytes.size() > limit) {
            return Refusal(FileRead::kTooLarge, "larger than " + std::to_string(limit) + " bytes");
        }
    }
    result.status = FileRead::kRead;
    return result;
}

void DropByteOrderMark(std::string& text) {
    if (text.compare(0, kUtf8ByteOrderMark.size(), kUtf8ByteOrderMark) == 0) {
        text.erase(0, kUtf8ByteOrderMark.size());
    }
}
