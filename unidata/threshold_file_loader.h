#pragma once

#include <memory>
#include <string>

#include "unidata/threshold_file.h"

// Reads a file ending in ".yaml" with the YAML reader and any other with the
// INI reader. Throws the reader's errors.
std::unique_ptr<ThresholdFile> ReadThresholdFile(const std::string& name);

// Finds the device's threshold file for the operator mode, logging each
// candidate as discovery does, and reads it whole: null when no candidate
// exists. The caller stores its rules for the mode. Throws the reader's
// errors.
std::unique_ptr<ThresholdFile> LoadThresholdFile(unsigned data_id, const std::string& device_type,
                                                 int mode);
