#pragma once

#include <ctime>
#include <exception>

// SIGINT, SIGTERM and SIGHUP as a request to stop. They are blocked in
// every thread and read from a descriptor, by a thread of their own as they
// come and by StopSignal() whenever qz-host looks; either only notes the
// signal and wakes whoever waits on StopSignalDescriptor(), so a round in
// progress and a cache write are never cut short; every wait of qz-host
// (between rounds, for a line on standard input, for a FIFO to be written)
// includes that descriptor and so ends at once. A signal sent before
// something else that ends a wait (the end of the input) is always seen
// first.
//
// One request can arrive more than once: timeout(1) signals its child and
// then the child's process group, and a user may signal the process and its
// group alike. Any stop signal within kRepeatWindowSeconds of the first is
// the same request.
// One that comes later ends the process at once, with the status of a
// death by that signal.

constexpr int kRepeatWindowSeconds = 1;

// Whether a stop signal that arrives at `now` is the request that came at
// `first` once more (both read from CLOCK_MONOTONIC).
bool RepeatsStopRequest(const timespec& first, const timespec& now);

// Installs the handling; main calls it before anything else, and before
// any other thread is started, so that every thread inherits the blocked
// signals. Also ignores SIGPIPE, so that a closed output pipe shows up as a
// failed write.
void InstallStopSignals();

// The signal that asked to stop, or 0; takes the signals that have arrived
// first.
int StopSignal();

// "SIGINT", "SIGTERM" or "SIGHUP".
const char* StopSignalName();

// Readable once a stop signal has arrived.
int StopSignalDescriptor();

// Thrown where a wait ends because a stop signal arrived.
class StopRequested : public std::exception {
public:
    const char* what() const noexcept override { return "stopped by a signal"; }
};

// Waits until fd is ready for `events` (poll(2) bits); throws StopRequested
// when a stop signal arrives first, including one that arrived before.
void WaitUntilReady(int fd, short events);
