#include "unidata/ini_threshold_file.h"

#include <locale>

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

namespace {

class IniThresholdFile final : public ThresholdFile {
public:
    explicit IniThresholdFile(const std::string& name) : ThresholdFile(name) {
        boost::property_tree::ini_parser::read_ini(name, tree_, std::locale());
    }

    void Store(int mode, AiRules& ai_rules, AlarmRules& alarm_rules) const override {
        // get_child throws when a section is absent; the reader drops empty
        // sections, so an empty required section is absent as well.
        const OperatorModeFacts& facts = FactsOf(mode);
        if (facts.file_ai) {
            for (const auto& [key, entry] : tree_.get_child("AI")) {
                StoreAiRule(ai_rules, key, entry.data());
            }
        }
        if (facts.file_alarms != AlarmEntries::kIgnored) {
            for (const auto& [key, entry] : tree_.get_child("ALARM")) {
                StoreAlarmRule(alarm_rules, facts.file_alarms, key, entry.data());
            }
        }
    }

private:
    boost::property_tree::ptree tree_;
};

}  // namespace

std::unique_ptr<ThresholdFile> ReadIniThresholdFile(const std::string& name) {
    return std::make_unique<IniThresholdFile>(name);
}
