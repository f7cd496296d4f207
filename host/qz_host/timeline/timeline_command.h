#pragma once

#include <ostream>
#include <string>

#include "host/qz_host/timeline/timeline_model.h"

// qz-host timeline: reads the JSON Lines of one run (qz-host --json, with
// or without the plug-in's lines among them, as `2>&1` gives them) from
// `input` ("-": standard input) and writes its SVG to `output` (empty:
// `out`). A line it cannot use throws HostError(kExitUsage) with
// "FILE:LINE: what is wrong"; an SVG that cannot be written throws
// HostError(kExitRoundFailed), or kExitOutputLost for `out`.
int DrawTimeline(const std::string& input, const std::string& output, std::ostream& out);

// Writes the SVG of `timeline` to `path` through `path`.tmp, so that a
// reader never sees half a picture; throws HostError(kExitRoundFailed).
void WriteTimelineFile(const Timeline& timeline, const std::string& path);
