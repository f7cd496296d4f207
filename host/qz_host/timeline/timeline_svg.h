#pragma once

#include <string>

#include "host/qz_host/timeline/timeline_model.h"

// The timeline as one self-contained SVG document (UTF-8): per device its
// inputs' levels, the record's status, its alarms and what the host did,
// against round and time (with the clock's jumps), under a legend and
// titles; several devices under a summary of their alarms, and more than
// kMostDrawnDevices as the summary alone. A long run is binned into columns
// of a few pixels; words beside marks never overlap. The root element
// carries the round scale as data- attributes (plot left and width, first
// round, rounds spanned).
std::string TimelineSvg(const Timeline& timeline);
