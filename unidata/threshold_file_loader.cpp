/*
 * Joins discovery to parsing: the mode selects the operator's name, discovery yields one file
 * name, and its ending alone selects the reader.
 */
#include "unidata/threshold_file_loader.h"

#include <string_view>

#include "unidata/ini_threshold_file.h"
#include "unidata/operator_mode.h"
#include "unidata/threshold_file_discovery.h"
#include "unidata/yaml_threshold_file.h"

namespace {

bool EndsWith(const std::string& text, const char* suffix) {
    const std::string_view tail(suffix);
    // The size test must come first: for "a" against ".yaml", 1 - 5 would wrap around as unsigned.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::unique_ptr<ThresholdFile> ReadThresholdFile(const std::string& name) {
    if (EndsWith(name, ".yaml")) return ReadYamlThresholdFile(name);
    return ReadIniThresholdFile(name);
}

std::unique_ptr<ThresholdFile> LoadThresholdFile(unsigned data_id, const std::string& device_type,
                                                 int mode) {
    const std::string name = DiscoverThresholdFile(data_id, device_type, OperatorName(mode));
    // Without this return, an empty name would fall through to the INI reader.
    if (name.empty()) return nullptr;
    return ReadThresholdFile(name);
}
