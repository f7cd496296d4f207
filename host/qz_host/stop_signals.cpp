/*
 * Turns SIGINT and SIGTERM into a flag and a byte in a pipe, so that a run ends at a wait and not
 * in the middle of a round. InstallStopSignals must come before the waits that rely on it.
 * WaitUntilReady polls the pipe beside its own descriptor and throws StopRequested once the flag
 * is set; the byte is not read here, so later polls wake too.
 */
#include "host/qz_host/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

volatile std::sig_atomic_t stop_signal = 0;
int wake_pipe[2] = {-1, -1};

void OnStopSignal(int signal) {
    if (stop_signal != 0) {
        // The second request: no more waiting for a round to end.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signal, &fallback, nullptr);
        // 130 for SIGINT and 143 for SIGTERM, as shells report them.
        _exit(128 + signal);
    }
    stop_signal = signal;
    // The interrupted code may be about to look at errno, which write can change.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t put = write(wake_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

void InstallStopSignals() {
    if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    // Calls that can be restarted are; every wait is a poll, which a signal ends.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    // A parent may have started qz-host with the signals blocked.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    sigprocmask(SIG_UNBLOCK, &stop_signals, nullptr);
}

int StopSignal() { return stop_signal; }

const char* StopSignalName() { return stop_signal == SIGTERM ? "SIGTERM" : "SIGINT"; }

int StopSignalDescriptor() { return wake_pipe[0]; }

void WaitUntilReady(int fd, short events) {
    for (;;) {
        if (stop_signal != 0) throw StopRequested();
        // A signal between the check above and the poll is not missed: its byte makes the poll
        // return at once.
        pollfd waits[2] = {{fd, events, 0}, {wake_pipe[0], POLLIN, 0}};
        const int ready = poll(waits, 2, -1);
        if (ready < 0 && errno != EINTR) return;
        if (stop_signal != 0) throw StopRequested();
        if (ready > 0 && waits[0].revents != 0) return;
    }
}
