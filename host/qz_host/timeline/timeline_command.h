#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "host/qz_host/timeline/timeline_model.h"

// qz-host timeline: reads the JSON Lines of one run (qz-host --json, with
// or without the plug-in's lines among them, as `2>&1` gives them) from
// `input` ("-": standard input) and writes its SVG to `output` (empty:
// `out`), of every device or of `device` alone. A line it cannot use throws
// HostError(kExitUsage) with "FILE:LINE: what is wrong" (a last line cut
// short is left out with a warning on standard error instead); an input that
// cannot be read, or a `device` the run does not have, throws kExitUsage too;
// an SVG that cannot be written, to a file or to `out`, HostError(kExitRoundFailed).
int DrawTimeline(const std::string& input, const std::string& output, std::ostream& out,
                 const std::optional<unsigned>& device = std::nullopt);

// Writes the SVG of `timeline` to `path` through `path`.tmp, so that a
// reader never sees half a picture; throws HostError(kExitRoundFailed).
void WriteTimelineFile(const Timeline& timeline, const std::string& path);
