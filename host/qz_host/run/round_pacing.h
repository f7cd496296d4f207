#pragma once

#include <ctime>
#include <string>

// Paces the rounds. A stop signal (see stop_signals.h) that arrives while
// it waits ends the wait at once; one that arrived during a round ends the
// following wait before it begins.
class RoundPacing {
public:
    enum class Wake { kRound, kSignal, kEndOfInput };

    // period: seconds between the starts of rounds; step: wait for one line
    // on standard input before each round instead.
    RoundPacing(double period, bool step);
    RoundPacing(const RoundPacing&) = delete;
    RoundPacing& operator=(const RoundPacing&) = delete;

    // Waits until the next round is due. The first call returns at once
    // unless stepping; a signal that arrived during a round ends the
    // following wait at once.
    Wake WaitForNextRound();

    // "SIGINT", "SIGTERM" or "SIGHUP" after Wake::kSignal.
    std::string SignalName() const;

private:
    bool TakeInputLine();

    double period_;
    bool step_;
    bool first_ = true;
    timespec next_start_{};
    unsigned pending_lines_ = 0;
    bool input_ended_ = false;
};
