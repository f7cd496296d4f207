#include "host/qz_host/run/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t stop_signal = 0;
// When the first request came; read and written only by the handler, which
// no stop signal interrupts (they are all in its mask).
timespec first_request{};
int wake_pipe[2] = {-1, -1};

void OnStopSignal(int signal) {
    const int saved = errno;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (stop_signal != 0) {
        if (RepeatsStopRequest(first_request, now)) {
            errno = saved;
            return;  // the same request, delivered once more
        }
        // A new request: no more waiting for a round to end.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signal, &fallback, nullptr);
        _exit(128 + signal);
    }
    first_request = now;
    stop_signal = signal;
    const char byte = 1;
    [[maybe_unused]] const ssize_t put = write(wake_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

bool RepeatsStopRequest(const timespec& first, const timespec& now) {
    const long long elapsed_ns =
        (static_cast<long long>(now.tv_sec) - first.tv_sec) * 1000000000LL +
        (now.tv_nsec - first.tv_nsec);
    return elapsed_ns < kRepeatWindowSeconds * 1000000000LL;
}

void InstallStopSignals() {
    if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    for (const int signal : kStopSignals) sigaddset(&stop_signals, signal);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    // Calls that can be restarted are; every wait is a poll, which a signal ends.
    action.sa_flags = SA_RESTART;
    action.sa_mask = stop_signals;
    for (const int signal : kStopSignals) sigaction(signal, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    // A parent may have started qz-host with the signals blocked.
    sigprocmask(SIG_UNBLOCK, &stop_signals, nullptr);
}

int StopSignal() { return stop_signal; }

const char* StopSignalName() {
    switch (stop_signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "SIGINT";
    }
}

int StopSignalDescriptor() { return wake_pipe[0]; }

void WaitUntilReady(int fd, short events) {
    for (;;) {
        if (stop_signal != 0) throw StopRequested();
        pollfd waits[2] = {{fd, events, 0}, {wake_pipe[0], POLLIN, 0}};
        const int ready = poll(waits, 2, -1);
        if (ready < 0 && errno != EINTR) return;
        if (stop_signal != 0) throw StopRequested();
        if (ready > 0 && waits[0].revents != 0) return;
    }
}
