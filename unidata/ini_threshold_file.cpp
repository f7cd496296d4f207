#include "unidata/ini_threshold_file.h"

#include <locale>

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

namespace {

using boost::property_tree::ptree;

// tree.get_child(name) for a name without the path separator '.': the same
// child and, when there is none, the same ptree_bad_path, without compiling
// the general walk along a path.
const ptree& Section(const ptree& tree, const char* name) {
    const auto found = tree.find(name);
    if (found == tree.not_found()) {
        BOOST_PROPERTY_TREE_THROW(
            boost::property_tree::ptree_bad_path("No such node", ptree::path_type(name)));
    }
    return found->second;
}

class IniThresholdFile final : public ThresholdFile {
public:
    explicit IniThresholdFile(const std::string& name) : ThresholdFile(name) {
        boost::property_tree::ini_parser::read_ini(name, tree_, std::locale());
    }

    void Store(int mode, AiRules& ai_rules, AlarmRules& alarm_rules) const override {
        // Section throws when a section is absent; the reader drops empty
        // sections, so an empty required section is absent as well.
        const OperatorModeFacts& facts = FactsOf(mode);
        if (facts.file_ai) {
            for (const auto& [key, entry] : Section(tree_, kAiSection)) {
                StoreAiRule(ai_rules, key, entry.data());
            }
        }
        if (facts.file_alarms != AlarmEntries::kIgnored) {
            for (const auto& [key, entry] : Section(tree_, kAlarmSection)) {
                StoreAlarmRule(alarm_rules, facts.file_alarms, key, entry.data());
            }
        }
    }

private:
    ptree tree_;
};

}  // namespace

std::unique_ptr<ThresholdFile> ReadIniThresholdFile(const std::string& name) {
    return std::make_unique<IniThresholdFile>(name);
}
