#include "unidata/threshold_file_discovery.h"

#include <unistd.h>

#include "unidata/log_line.h"

namespace {

// Whether a candidate exists; readability and file type do not matter.
bool Exists(const std::string& name) { return access(name.c_str(), F_OK) == 0; }

// Tests the candidates in order and returns the first that exists: YAML
// before INI, data id before device type, ./ini/ itself before the
// operator's folder. Each name is built only when every earlier one is
// missing.
std::string FirstExisting(const std::string& id, const std::string& device_type,
                          const std::string& folder) {
    const std::string* stems[] = {&id, &device_type};
    for (const std::string& directory : {std::string("./ini/"), folder}) {
        for (const std::string* stem : stems) {
            for (const char* ending : {".yaml", ".ini"}) {
                std::string candidate = directory + *stem + ending;
                (LogLine() << "test ini/yaml:" << candidate).Emit();
                if (Exists(candidate)) return candidate;
            }
        }
    }
    return std::string();
}

}  // namespace

std::string DiscoverThresholdFile(unsigned data_id, const std::string& device_type,
                                  const char* operator_name) {
    std::string chosen = FirstExisting(std::to_string(data_id), device_type,
                                       std::string("./ini/") + operator_name + "/");
    if (chosen.empty()) {
        (LogLine() << "data_id:" << data_id << " model:" << device_type << " b ini not found")
            .Emit();
    }
    (LogLine() << "parse ini/yaml filename:" << chosen).Emit();
    return chosen;
}
