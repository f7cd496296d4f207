#pragma once

#include <cstddef>
#include <string>

// The lines of a run's events read from a file or standard input without
// any exception of a stream: a file that cannot be opened or read is a
// HostError(kExitUsage) "cannot read NAME: " with the system's reason (a
// folder, a missing or unreadable file, a read that failed). A FIFO is
// announced on standard error and waited for together with the stop
// signals (StopRequested), as a run waits for its configuration.
class EventInput {
public:
    // "-" is standard input.
    explicit EventInput(const std::string& path);
    ~EventInput();
    EventInput(const EventInput&) = delete;
    EventInput& operator=(const EventInput&) = delete;

    // The next line without its line end; false at the end of the input.
    // `ended` tells whether the line had its line end (the last line of a
    // run that was killed may not).
    bool ReadLine(std::string& line, bool& ended);
    // How the input is named in messages: the file, or "standard input".
    const std::string& Name() const { return name_; }

private:
    bool Fill();
    [[noreturn]] void Unreadable(int error) const;

    std::string name_;
    int fd_ = -1;
    bool own_ = false;
    bool may_block_ = false;
    std::string buffer_;
    std::size_t at_ = 0;
    bool at_end_ = false;
};
