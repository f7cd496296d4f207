#include "host/qz_host/check/yaml_duplicates.h"

#include <map>
#include <optional>
#include <utility>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>

namespace {

// Follows the nesting of the events. Each open mapping knows the keys it has
// seen and whether its next node is a key; a sequence takes no keys.
class DuplicateFinder final : public YAML::EventHandler {
public:
    explicit DuplicateFinder(std::vector<YamlDuplicate>& found) : found_(found) {}

    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark&, YAML::anchor_t) override { Node(std::nullopt, {}); }
    void OnAlias(const YAML::Mark&, YAML::anchor_t) override { Node(std::nullopt, {}); }
    void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                  const std::string& value) override {
        Node(value, mark);
    }
    void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t,
                         YAML::EmitterStyle::value) override {
        Open(false);
    }
    void OnSequenceEnd() override { Close(); }
    void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t,
                    YAML::EmitterStyle::value) override {
        Open(true);
    }
    void OnMapEnd() override { Close(); }

private:
    struct Level {
        bool mapping = false;
        bool expects_key = true;
        std::map<std::string, int> first_lines;
        std::string key;  // the key whose value is being read
    };

    // A scalar, null or alias; only a scalar key is compared.
    void Node(const std::optional<std::string>& scalar, const YAML::Mark& mark) {
        if (levels_.empty() || !levels_.back().mapping) return;
        Level& level = levels_.back();
        if (level.expects_key) {
            level.key = scalar.value_or(std::string());
            if (scalar) {
                const auto [seen, inserted] = level.first_lines.emplace(*scalar, mark.line + 1);
                if (!inserted) {
                    found_.push_back(
                        {Path(), *scalar, mark.line + 1, mark.column + 1, seen->second});
                }
            }
        }
        level.expects_key = !level.expects_key;
    }

    // A collection is a node of the level around it, then a level itself.
    void Open(bool mapping) {
        if (!levels_.empty() && levels_.back().mapping) {
            Level& outer = levels_.back();
            if (outer.expects_key) outer.key.clear();  // a complex key
        }
        Level level;
        level.mapping = mapping;
        levels_.push_back(std::move(level));
    }

    void Close() {
        levels_.pop_back();
        if (!levels_.empty() && levels_.back().mapping) {
            levels_.back().expects_key = !levels_.back().expects_key;
        }
    }

    std::vector<std::string> Path() const {
        std::vector<std::string> path;
        for (std::size_t i = 0; i + 1 < levels_.size(); ++i) {
            if (levels_[i].mapping) path.push_back(levels_[i].key);
        }
        return path;
    }

    std::vector<YamlDuplicate>& found_;
    std::vector<Level> levels_;
};

}  // namespace

std::vector<YamlDuplicate> FindYamlDuplicates(std::istream& in) {
    std::vector<YamlDuplicate> found;
    DuplicateFinder finder(found);
    try {
        YAML::Parser parser(in);
        parser.HandleNextDocument(finder);
    } catch (const YAML::Exception&) {
        // The threshold file's reader reports the error itself.
    }
    return found;
}
