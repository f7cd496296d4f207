/*
 * Decides when the next round starts, either by a timer or by lines on standard input.
 * WaitForNextRound loops over one ppoll that watches the stop signal's descriptor together with
 * the deadline or the input, and checks StopSignal before and after it, so a signal wins over a
 * round that is due. Deadlines, unread lines and the end of input are kept between calls.
 */
#include "host/qz_host/run/round_pacing.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "host/qz_host/run/stop_signals.h"

namespace {

// The monotonic clock keeps changes of the system time from stretching or cutting a wait.
timespec Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

timespec Add(timespec time, double seconds) {
    const double whole = std::floor(seconds);
    time.tv_sec += static_cast<time_t>(whole);
    time.tv_nsec += static_cast<long>((seconds - whole) * 1e9);
    // Both parts are below one second, so one carry is enough: 0.5 s + 1.75 s gives 1 s and
    // 1250000000 ns, which becomes 2.25 s.
    if (time.tv_nsec >= 1000000000L) {
        time.tv_sec += 1;
        time.tv_nsec -= 1000000000L;
    }
    return time;
}

// deadline - now, or zero when the deadline has passed.
timespec Remaining(const timespec& deadline) {
    const timespec now = Now();
    timespec left{deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
    // Borrows a second: from 4.9 s to 5.2 s is 1 s and -700000000 ns, which becomes 0.3 s. After
    // this, a negative tv_sec means that the deadline has passed.
    if (left.tv_nsec < 0) {
        left.tv_sec -= 1;
        left.tv_nsec += 1000000000L;
    }
    if (left.tv_sec < 0) left = timespec{0, 0};
    return left;
}

}  // namespace

RoundPacing::RoundPacing(double period, bool step) : period_(period), step_(step) {}

std::string RoundPacing::SignalName() const { return StopSignalName(); }

// Consumes one line that has already been read, if any.
bool RoundPacing::TakeInputLine() {
    if (pending_lines_ == 0) return false;
    --pending_lines_;
    return true;
}

RoundPacing::Wake RoundPacing::WaitForNextRound() {
    const bool was_first = first_;
    first_ = false;
    if (was_first && !step_) {
        // The second round is due one period after this moment, however long the first one takes.
        next_start_ = Add(Now(), period_);
        // A signal may already have arrived, even before the first round.
        return StopSignal() != 0 ? Wake::kSignal : Wake::kRound;
    }
    for (;;) {
        if (StopSignal() != 0) return Wake::kSignal;
        if (step_ && TakeInputLine()) return Wake::kRound;
        if (step_ && input_ended_) return Wake::kEndOfInput;
        pollfd waits[2] = {{StopSignalDescriptor(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        timespec left{};
        // A null timeout makes ppoll wait without limit, as stepping has no deadline.
        const timespec* timeout = nullptr;
        if (!step_) {
            left = Remaining(next_start_);
            timeout = &left;
        }
        const int ready = ppoll(waits, step_ ? 2 : 1, timeout, nullptr);
        // The next pass works out the time left afresh, so interruptions do not lengthen the wait.
        if (ready < 0 && errno == EINTR) continue;
        if (StopSignal() != 0) return Wake::kSignal;
        if (ready == 0 && !step_) {
            // Rounds keep their rhythm; one that ran long is followed at once.
            next_start_ = Add(next_start_, period_);
            const timespec now = Now();
            if (next_start_.tv_sec < now.tv_sec) next_start_ = now;
            return Wake::kRound;
        }
        if (ready < 0) return Wake::kEndOfInput;
        if (step_ && waits[1].revents != 0) {
            char buffer[256];
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) {
                // Stays set, so later calls report the end without reading again.
                input_ended_ = true;
                continue;
            }
            // One read can bring several lines: two newlines count 2, one for this round and one
            // for the next call. Text without a newline starts no round.
            for (ssize_t i = 0; i < got; ++i) pending_lines_ += buffer[i] == '\n' ? 1 : 0;
        }
    }
}
