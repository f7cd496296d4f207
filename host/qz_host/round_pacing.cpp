/*
 * Holds the program back between rounds, by a monotonic clock or by lines on standard input, and
 * notices stop signals. The constructor installs a handler that just sets a flag, then blocks both
 * signals; ppoll swaps in a mask that admits them for the length of a wait. In timed mode
 * next_start_ carries the deadline from call to call, and in step mode pending_lines_ carries
 * lines that were read but not yet used.
 */
#include "host/qz_host/round_pacing.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

namespace {

// Set inside a signal handler, hence the type. It is never reset, so once a stop is noted each
// later wait reports it too.
volatile std::sig_atomic_t stop_signal = 0;

void NoteStopSignal(int signal) { stop_signal = signal; }

// The monotonic clock does not jump when the system time is set, so a wait keeps its length.
timespec Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

timespec Add(timespec time, double seconds) {
    const double whole = std::floor(seconds);
    time.tv_sec += static_cast<time_t>(whole);
    time.tv_nsec += static_cast<long>((seconds - whole) * 1e9);
    // One carry is enough, as both parts are below a second: 10.7 s plus 1.5 s gives 11 s and
    // 1200000000 ns, which becomes 12 s and 200000000 ns.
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
    // Borrows a second: 5.1 s less 3.9 s gives 2 s and -800000000 ns, which becomes 1 s and
    // 200000000 ns.
    if (left.tv_nsec < 0) {
        left.tv_sec -= 1;
        left.tv_nsec += 1000000000L;
    }
    // ppoll rejects a negative timeout as invalid.
    if (left.tv_sec < 0) left = timespec{0, 0};
    return left;
}

}  // namespace

RoundPacing::RoundPacing(double period, bool step) : period_(period), step_(step) {
    struct sigaction action {};
    action.sa_handler = NoteStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous_int_);
    sigaction(SIGTERM, &action, &previous_term_);
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    sigprocmask(SIG_BLOCK, &stop_signals, &previous_mask_);
    // Starting from the caller's mask keeps other blocked signals blocked during a wait.
    waiting_mask_ = previous_mask_;
    sigdelset(&waiting_mask_, SIGINT);
    sigdelset(&waiting_mask_, SIGTERM);
}

RoundPacing::~RoundPacing() {
    // The mask goes back before the handlers: a stop signal still pending then reaches
    // NoteStopSignal, not the restored handler, whose default action would end the process.
    sigprocmask(SIG_SETMASK, &previous_mask_, nullptr);
    sigaction(SIGINT, &previous_int_, nullptr);
    sigaction(SIGTERM, &previous_term_, nullptr);
}

std::string RoundPacing::SignalName() const {
    return stop_signal == SIGTERM ? "SIGTERM" : "SIGINT";
}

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
        next_start_ = Add(Now(), period_);
        // A signal may already be waiting, even before the first round.
        const timespec none{0, 0};
        // A zero timeout opens the mask for a moment, enough for a pending signal to run its
        // handler.
        ppoll(nullptr, 0, &none, &waiting_mask_);
        return stop_signal != 0 ? Wake::kSignal : Wake::kRound;
    }
    for (;;) {
        if (stop_signal != 0) return Wake::kSignal;
        // Lines already read are used up before the end of input counts, so each still starts its
        // round.
        if (step_ && TakeInputLine()) return Wake::kRound;
        if (step_ && input_ended_) return Wake::kEndOfInput;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        timespec left{};
        const timespec* timeout = nullptr;
        if (!step_) {
            // Worked out anew on each pass, so an interrupted wait goes on with the time left, not
            // a whole period.
            left = Remaining(next_start_);
            timeout = &left;
        }
        const int ready = ppoll(step_ ? &input : nullptr, step_ ? 1 : 0, timeout, &waiting_mask_);
        // The top of the loop tells a stop signal from any other interruption, which just resumes
        // the wait.
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0 && !step_) {
            if (stop_signal != 0) return Wake::kSignal;
            // Rounds keep their rhythm; one that ran long is followed at once.
            next_start_ = Add(next_start_, period_);
            const timespec now = Now();
            if (next_start_.tv_sec < now.tv_sec) next_start_ = now;
            return Wake::kRound;
        }
        if (ready < 0) return Wake::kEndOfInput;
        if (step_) {
            char buffer[256];
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                input_ended_ = true;
                continue;
            }
            // One read may bring several lines: "a", newline, "b", newline adds two rounds.
            for (ssize_t i = 0; i < got; ++i) pending_lines_ += buffer[i] == '\n' ? 1 : 0;
        }
    }
}
