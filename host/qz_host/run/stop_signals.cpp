#include "host/qz_host/run/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <ctime>
#include <mutex>

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> stop_signal{0};
int wake_pipe[2] = {-1, -1};
// The stop signals that have arrived, readable here; blocked in every
// thread, they are never delivered to a handler.
int signal_fd = -1;
// Held while signals are read and noted, so that whoever reads one has
// noted it before anyone else looks: a signal sent before the input ended
// is the reason of the stop, whichever thread takes it.
std::mutex taking;
timespec first_request{};  // under `taking`

void NoteStopSignal(int signal) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (stop_signal.load() != 0) {
        if (RepeatsStopRequest(first_request, now)) return;  // the same request again
        // A new request: no more waiting for a round to end.
        _exit(128 + signal);
    }
    first_request = now;
    stop_signal.store(signal);
    const char byte = 1;
    [[maybe_unused]] const ssize_t put = write(wake_pipe[1], &byte, 1);
}

// Notes every stop signal that has arrived, in the order they came.
void TakeArrivedSignals() {
    if (signal_fd < 0) return;
    const std::lock_guard<std::mutex> hold(taking);
    signalfd_siginfo info{};
    while (read(signal_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        NoteStopSignal(static_cast<int>(info.ssi_signo));
    }
}

// A thread that takes the signals as they come, also while a round runs
// (a second request must end qz-host at once) or qz-host waits.
void* ReceiveStopSignals(void*) {
    for (;;) {
        pollfd arrived{signal_fd, POLLIN, 0};
        if (poll(&arrived, 1, -1) > 0) TakeArrivedSignals();
    }
}

// It calls nothing that needs more than a few hundred bytes of stack.
constexpr std::size_t kReceiverStack = 64 * 1024;

// Without a receiver a stop signal ends the process as it ends any
// program: better than one that cannot be stopped.
void FallBackToDefaults(const sigset_t& signals) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (const int signal : kStopSignals) sigaction(signal, &fallback, nullptr);
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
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
    // Blocked before any other thread exists, so that every thread of the
    // process (a plug-in's too) leaves them to signal_fd; one that came
    // before, or while a parent had them blocked, is read there as well.
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : kStopSignals) sigaddset(&signals, signal);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signal_fd = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attributes,
                              std::max<std::size_t>(kReceiverStack, PTHREAD_STACK_MIN));
    pthread_t receiver{};
    if (signal_fd < 0 || pthread_create(&receiver, &attributes, ReceiveStopSignals, nullptr) != 0) {
        if (signal_fd >= 0) ::close(signal_fd);
        signal_fd = -1;
        FallBackToDefaults(signals);
    }
    pthread_attr_destroy(&attributes);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

int StopSignal() {
    TakeArrivedSignals();
    return stop_signal.load();
}

const char* StopSignalName() {
    switch (stop_signal.load()) {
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
        if (StopSignal() != 0) throw StopRequested();
        pollfd waits[2] = {{fd, events, 0}, {wake_pipe[0], POLLIN, 0}};
        const int ready = poll(waits, 2, -1);
        if (ready < 0 && errno != EINTR) return;
        if (StopSignal() != 0) throw StopRequested();
        if (ready > 0 && waits[0].revents != 0) return;
    }
}
