#pragma once

#include <memory>
#include <string>

#include "unidata/threshold_file.h"

// Loads an INI threshold file with sections [AI] and [ALARM]. The sections a
// mode takes are required. Throws the reader's errors.
std::unique_ptr<ThresholdFile> ReadIniThresholdFile(const std::string& name);
