#pragma once

#include <csignal>
#include <ctime>
#include <string>

// Paces the rounds and turns SIGINT and SIGTERM into a request to stop.
// While it lives the two signals are blocked, so a round is never cut
// short; they are let through only while it waits between rounds, and then
// end the wait. (qz-host runs on one thread, which makes this exact.)
class RoundPacing {
public:
    enum class Wake { kRound, kSignal, kEndOfInput };

    // period: seconds between the starts of rounds; step: wait for one line
    // on standard input before each round instead.
    RoundPacing(double period, bool step);
    ~RoundPacing();
    RoundPacing(const RoundPacing&) = delete;
    RoundPacing& operator=(const RoundPacing&) = delete;

    // Waits until the next round is due. The first call returns at once
    // unless stepping; a signal that arrived during a round ends the
    // following wait at once.
    Wake WaitForNextRound();

    // "SIGINT" or "SIGTERM" after Wake::kSignal.
    std::string SignalName() const;

private:
    bool TakeInputLine();

    double period_;
    bool step_;
    bool first_ = true;
    timespec next_start_{};
    sigset_t previous_mask_{};
    sigset_t waiting_mask_{};
    struct sigaction previous_int_ {};
    struct sigaction previous_term_ {};
    unsigned pending_lines_ = 0;
    bool input_ended_ = false;
};
