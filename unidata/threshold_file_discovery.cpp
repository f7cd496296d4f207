/*
 * Builds a fixed, ordered list of relative file names and probes it front to back, stopping at the
 * first hit. Every probe and the final outcome are logged, even when nothing matched.
 */
#include "unidata/threshold_file_discovery.h"

#include <unistd.h>

#include "unidata/log_line.h"

namespace {

// Whether a candidate exists; readability and file type do not matter.
bool Exists(const std::string& name) { return access(name.c_str(), F_OK) == 0; }

}  // namespace

std::string DiscoverThresholdFile(unsigned data_id, const std::string& device_type,
                                  const char* operator_name) {
    std::string chosen;
    for (std::string& candidate : ThresholdFileCandidates(data_id, device_type, operator_name)) {
        (LogLine() << "test ini/yaml:" << candidate).Emit();
        if (Exists(candidate)) {
            // Moving is fine because the loop ends here, so the emptied list element is not read
            // again.
            chosen = std::move(candidate);
            break;
        }
    }
    // Every candidate starts with "./ini/", so empty can only mean that none existed.
    if (chosen.empty()) {
        (LogLine() << "data_id:" << data_id << " model:" << device_type << " b ini not found")
            .Emit();
    }
    (LogLine() << "parse ini/yaml filename:" << chosen).Emit();
    return chosen;
}

std::vector<std::string> ThresholdFileCandidates(unsigned data_id, const std::string& device_type,
                                                 const char* operator_name) {
    const std::string id = std::to_string(data_id);
    const std::string* stems[] = {&id, &device_type};
    std::vector<std::string> candidates;
    // The operator name must not be null, as it is appended to a string. Id 7 with operator "op"
    // starts at ./ini/7.yaml and reaches ./ini/op/7.yaml fifth.
    for (const std::string& directory :
         {std::string("./ini/"), std::string("./ini/") + operator_name + "/"}) {
        for (const std::string* stem : stems) {
            for (const char* ending : {".yaml", ".ini"})
                candidates.push_back(directory + *stem + ending);
        }
    }
    return candidates;
}
