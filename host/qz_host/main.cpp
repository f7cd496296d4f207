// qz-host: runs a device plug-in as the controller would, on the stand-in
// host, and shows what the host receives.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "host/qz_host/check/check_command.h"
#include "host/qz_host/install_layout.h"
#include "host/qz_host/line_streams.h"
#include "host/qz_host/options.h"
#include "host/qz_host/run/errors.h"
#include "host/qz_host/run/event_output.h"
#include "host/qz_host/run/plugin_version.h"
#include "host/qz_host/run/run_command.h"
#include "host/qz_host/run/stop_signals.h"
#include "host/qz_host/timeline/timeline_command.h"
#include "host/qz_host/timeline/timeline_tap.h"
#include "host/streams/cout_redirect.h"

namespace {

// Seconds between the rounds of the bundled example.
constexpr double kExamplePeriod = 0.5;

// Fills in the bundled example's configuration, working directory and
// scenario, unless the command line gives its own.
void UseBundledExample(Options& options) {
    const std::string directory = BundledExampleDirectory() + "/ac_pdu";
    options.config = directory + "/devices.json";
    if (options.workdir.empty()) options.workdir = directory;
    if (options.command == Command::kRun) {
        if (options.scenario.empty() && options.di.empty()) {
            options.scenario = directory + "/scenario.txt";
        }
        if (!options.period && !options.step) options.period = kExamplePeriod;
    }
}

std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

// Ends qz-host when text did not reach standard output.
void CheckWritten(std::ostream& out) {
    out.flush();
    if (!out) throw HostError(kExitOutputLost, "cannot write to standard output");
}

int Main(Options& options, std::ostream& out) {
    if (options.command == Command::kHelp) {
        out << UsageText();
        CheckWritten(out);
        return kExitOk;
    }
    if (options.command == Command::kVersion) {
        out << "qz-host " << QZ_VERSION << std::endl;
        out << PluginVersionLine(options.plugin.empty() ? DefaultPluginPath() : options.plugin)
            << std::endl;
        CheckWritten(out);
        return kExitOk;
    }
    if (options.command == Command::kTimeline) {
        return DrawTimeline(options.events, options.timeline, out, options.device);
    }
    if (options.example) UseBundledExample(options);
    const std::string plugin = options.plugin.empty() ? DefaultPluginPath() : options.plugin;
    if (!options.workdir.empty() && chdir(options.workdir.c_str()) != 0) {
        throw HostError(kExitUsage,
                        "cannot change into " + options.workdir + ": " + std::strerror(errno));
    }

    // The plug-in's lines: hidden, on standard error beside JSON Lines, or
    // marked by a prefix among the readable events.
    std::unique_ptr<std::streambuf> plugin_lines;
    if (options.quiet_plugin) {
        plugin_lines = std::make_unique<qz::streams::DiscardingBuffer>();
    } else {
        plugin_lines = std::make_unique<PrefixingLineBuffer>(
            options.json ? std::cerr.rdbuf() : out.rdbuf(), kPluginLinePrefix);
    }
    TimelineTap timeline(options.timeline, plugin_lines.get());
    qz::streams::CoutRedirect redirect(timeline.PluginLines());

    int status = kExitOk;
    if (options.command == Command::kCheck) {
        status = CheckDevices(options.config, plugin, out);
    } else {
        std::unique_ptr<EventSink> events =
            options.json ? MakeJsonLinesSink(out) : MakeHumanSink(out, options.calls);
        try {
            status = RunDevices(options, plugin, timeline.Events(*events));
        } catch (...) {
            timeline.WriteAfterFailure();
            throw;
        }
        timeline.Write();
    }
    // The plug-in's lines go to standard output or standard error too.
    CheckWritten(out);
    if (!std::cout || !std::cerr) {
        throw HostError(kExitOutputLost, "cannot write the plug-in's lines");
    }
    return status;
}

// Ends qz-host with one line on standard error; when even that line is
// lost, with the status of lost output.
int Fail(const std::exception& error, int status) {
    std::cerr << "qz-host: " << OneLine(error.what()) << std::endl;
    return std::cerr ? status : static_cast<int>(kExitOutputLost);
}

// A command line that cannot be parsed ends with the usage status before its
// command is known; for `check` that is its error status too.
static_assert(static_cast<int>(kExitUsage) == static_cast<int>(kCheckErrors),
              "a bad command line ends check with its error status");

// A standard descriptor that the parent closed would be taken by the next
// file qz-host opens, and its lines written into that file. Each is held by
// /dev/null opened for reading, on which a write fails as on a closed
// descriptor: lost output still ends qz-host with kExitOutputLost.
void HoldClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int held = open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // First, so that not even the stop signals' pipe takes a standard
    // descriptor; then at once the signals, so that none finds qz-host
    // unprepared.
    HoldClosedStandardDescriptors();
    InstallStopSignals();
    SetStartedAs(argc > 0 ? argv[0] : "");
    Options options;
    try {
        options = ParseArguments(argc, argv);
    } catch (const HostError& error) {
        return Fail(error, error.code());
    } catch (const std::exception& error) {
        return Fail(error, kExitUsage);
    }
    // Events go to standard output through a stream of their own; std::cout
    // is the plug-in's. `check` ends every failure with its own error status.
    std::ostream out(std::cout.rdbuf());
    const bool check = options.command == Command::kCheck;
    try {
        return Main(options, out);
    } catch (const HostError& error) {
        const bool lost = error.code() == kExitOutputLost;
        return Fail(error, check && !lost ? static_cast<int>(kCheckErrors)
                                          : static_cast<int>(error.code()));
    } catch (const StopRequested&) {
        // `check` waited for a FIFO when a signal came.
        return Fail(std::runtime_error(std::string("stopped by ") + StopSignalName()),
                    check ? static_cast<int>(kCheckErrors) : static_cast<int>(kExitOk));
    } catch (const std::exception& error) {
        return Fail(error,
                    check ? static_cast<int>(kCheckErrors) : static_cast<int>(kExitRoundFailed));
    }
}
