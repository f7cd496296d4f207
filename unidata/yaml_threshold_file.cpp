#include "unidata/yaml_threshold_file.h"

#include <fstream>
#include <ios>

#include <yaml-cpp/yaml.h>

namespace {

// The whole file as text, read here rather than by the reader's own file
// loader: that loader leaks its buffer when the stream fails after opening
// (a directory bearing the file's name does). Failing to open or to read is
// the reader's "bad file" error either way.
std::string ReadWholeFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) throw YAML::BadFile(name);
    std::string text;
    char buffer[4096];
    try {
        for (std::streamsize got; (got = in.rdbuf()->sgetn(buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
    } catch (const std::ios_base::failure&) {
        throw YAML::BadFile(name);
    }
    return text;
}

class YamlThresholdFile final : public ThresholdFile {
public:
    explicit YamlThresholdFile(YAML::Node document) : document_(std::move(document)) {}

    void Store(int mode, AiRules& ai_rules, AlarmRules& alarm_rules) const override {
        const YAML::Node& document = document_;
        if (mode == kModeUnicom) {
            if (const YAML::Node ai = document["AI"]) {
                for (const auto& entry : ai) {
                    StoreAiRule(ai_rules, entry.first.as<std::string>(),
                                entry.second.as<std::string>());
                }
            }
        }
        // Looked up in every mode, so a document that is a single scalar is an
        // error whatever the mode.
        if (const YAML::Node alarm = document["ALARM"]) {
            if (mode != kModeUnicom && mode != kModeMobile) return;
            for (const auto& entry : alarm) {
                StoreAlarmRule(alarm_rules, mode, entry.first.as<std::string>(),
                               entry.second.as<std::string>());
            }
        }
    }

private:
    const YAML::Node document_;
};

}  // namespace

std::unique_ptr<ThresholdFile> ReadYamlThresholdFile(const std::string& name) {
    return std::make_unique<YamlThresholdFile>(YAML::Load(ReadWholeFile(name)));
}
