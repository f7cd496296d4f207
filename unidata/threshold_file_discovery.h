#pragma once

#include <string>

// Finds the device's threshold file among the candidates under ./ini/ of the
// working directory, logging each name it tests. The names are built from
// the decimal data id, the device type and the operator's folder only.
// Returns the first name that exists (file or directory), or an empty text.
std::string DiscoverThresholdFile(unsigned data_id, const std::string& device_type,
                                  const char* operator_name);
