#include "unidata/yaml_threshold_file.h"

#include <fstream>
#include <type_traits>

#include <yaml-cpp/yaml.h>

namespace {

// The reader's "bad file" error: yaml-cpp 0.7 and later name the file in it,
// 0.6 does not.
template <typename Error = YAML::BadFile>
[[noreturn]] void ThrowBadFile(const std::string& name) {
    if constexpr (std::is_constructible_v<Error, const std::string&>) {
        throw Error(name);
    } else {
        throw Error();
    }
}

// Opens the file for the reader and makes sure it can deliver its first
// byte: the reader would otherwise meet a failing stream (a directory that
// bears the file's name) in the middle of its own buffering and leak. Either
// failure is the reader's "bad file" error.
std::ifstream OpenReadable(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (in) in.peek();
    if (!in.good() && !in.eof()) ThrowBadFile(name);
    in.clear();
    return in;
}

// A top-level entry of the document. The reader's lookup is a template on
// the key's type, so a literal key would compile it once per length of
// name; through this function and kept out of line, it is compiled once.
[[gnu::noinline]] YAML::Node Section(const YAML::Node& document, const char* name) {
    return document[name];
}

// A key or value of an entry as text. An empty value, and a plain ~ or null,
// is a null node: it reads as the text "null" with every reader release
// (0.6 would refuse to convert it). A list or mapping stays the reader's
// conversion error.
std::string Text(const YAML::Node& node) {
    if (node.IsNull()) return "null";
    return node.as<std::string>();
}

class YamlThresholdFile final : public ThresholdFile {
public:
    YamlThresholdFile(const std::string& name, YAML::Node document)
        : ThresholdFile(name), document_(std::move(document)) {}

    void Store(int mode, AiRules& ai_rules, AlarmRules& alarm_rules) const override {
        const YAML::Node& document = document_;
        const OperatorModeFacts& facts = FactsOf(mode);
        if (facts.file_ai) {
            if (const YAML::Node ai = Section(document, kAiSection)) {
                for (const auto& entry : ai) {
                    StoreAiRule(ai_rules, Text(entry.first), Text(entry.second));
                }
            }
        }
        // Looked up in every mode, so a document that is a single scalar is an
        // error whatever the mode.
        if (const YAML::Node alarm = Section(document, kAlarmSection)) {
            if (facts.file_alarms == AlarmEntries::kIgnored) return;
            for (const auto& entry : alarm) {
                StoreAlarmRule(alarm_rules, facts.file_alarms, Text(entry.first),
                               Text(entry.second));
            }
        }
    }

private:
    const YAML::Node document_;
};

}  // namespace

std::unique_ptr<ThresholdFile> ReadYamlThresholdFile(const std::string& name) {
    std::ifstream in = OpenReadable(name);
    return std::make_unique<YamlThresholdFile>(name, YAML::Load(in));
}
