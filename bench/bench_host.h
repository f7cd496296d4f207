#pragma once

#include "framework/host_api.h"

namespace qz::bench {

// Level that the benchmark host's ReadDi returns for a channel from now on.
QZ_HOST_API void SetDiLevel(int channel, int level);

}  // namespace qz::bench
