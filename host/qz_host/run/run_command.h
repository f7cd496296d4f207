#pragma once

#include <string>

#include "host/qz_host/run/event_output.h"
#include "host/qz_host/run/run_options.h"

// Runs the devices of the configuration: loads the plug-in, sets every
// device up, hands each its cached record, then runs poll rounds until the
// round limit, the end of the scenario, the end of input (--step) or a stop
// signal (SIGINT, SIGTERM, SIGHUP), reporting the host's events to `events`. Returns kExitOk;
// failures throw HostError.
int RunDevices(const RunOptions& options, const std::string& plugin_path, EventSink& events);
