#pragma once

#include <string>
#include <vector>

// Finds the device's threshold file among the candidates under ./ini/ of the
// working directory, logging each name it tests. The names are built from
// the decimal data id, the device type and the operator's folder only.
// Returns the first name that exists (file or directory), or an empty text.
std::string DiscoverThresholdFile(unsigned data_id, const std::string& device_type,
                                  const char* operator_name);

// The candidates in the order discovery tests them: YAML before INI, data id
// before device type, ./ini/ itself before the operator's folder.
std::vector<std::string> ThresholdFileCandidates(unsigned data_id, const std::string& device_type,
                                                 const char* operator_name);
