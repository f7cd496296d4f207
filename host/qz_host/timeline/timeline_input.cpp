/*
 * Cuts the bytes of a file or pipe into lines. ReadLine hands out text from buffer_ up to the next
 * newline and calls Fill when none is left there; Fill drops what was handed out and appends one
 * read of up to 64 KiB. Once a read returns nothing, at_end_ keeps Fill from reading again.
 */
#include "host/qz_host/timeline/timeline_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "host/qz_host/run/errors.h"
#include "host/qz_host/run/stop_signals.h"

EventInput::EventInput(const std::string& path)
    : name_(path == "-" ? std::string("standard input") : path) {
    if (path == "-") {
        fd_ = STDIN_FILENO;
    } else {
        // Without O_NONBLOCK a FIFO would hold open() up beyond a stop signal.
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) Unreadable(errno);
        own_ = true;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0) Unreadable(errno);
    // read(2) says so too, but only once the descriptor is read.
    if (S_ISDIR(info.st_mode)) Unreadable(EISDIR);
    // A regular file is read without waiting first; anything else, a terminal or a pipe on
    // standard input included, goes through WaitUntilReady before a read.
    may_block_ = !S_ISREG(info.st_mode);
    if (S_ISFIFO(info.st_mode) && own_) {
        std::cerr << "qz-host: waiting for " << path << ", a FIFO, to be written" << std::endl;
    }
}

EventInput::~EventInput() {
    if (own_) ::close(fd_);
}

void EventInput::Unreadable(int error) const {
    if (own_) ::close(fd_);
    throw HostError(kExitUsage, "cannot read " + name_ + ": " + std::strerror(error));
}

bool EventInput::Fill() {
    if (at_end_) return false;
    buffer_.erase(0, at_);
    at_ = 0;
    char chunk[65536];
    for (;;) {
        if (may_block_) WaitUntilReady(fd_, POLLIN);
        const ssize_t got = ::read(fd_, chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got < 0) Unreadable(errno);
        if (got == 0) {
            at_end_ = true;
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(got));
        return true;
    }
}

bool EventInput::ReadLine(std::string& line, bool& ended) {
    for (;;) {
        // Searched again from at_ after a Fill, which has moved the unread text to the front of
        // buffer_.
        const std::size_t end = buffer_.find('\n', at_);
        if (end != std::string::npos) {
            line.assign(buffer_, at_, end - at_);
            at_ = end + 1;
            ended = true;
            return true;
        }
        if (!Fill()) break;
    }
    // With "a\nb" the last line is "b" with `ended` false; with "a\n" nothing is left over, so no
    // empty line follows.
    if (at_ == buffer_.size()) return false;
    line.assign(buffer_, at_, std::string::npos);
    at_ = buffer_.size();
    ended = false;
    return true;
}
