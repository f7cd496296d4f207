#pragma once

#include <memory>
#include <string>

#include "unidata/threshold_file.h"

// Loads a YAML threshold file: a top-level mapping with the optional
// mappings AI and ALARM. Throws the reader's errors.
std::unique_ptr<ThresholdFile> ReadYamlThresholdFile(const std::string& name);
