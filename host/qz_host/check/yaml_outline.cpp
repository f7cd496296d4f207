#include "host/qz_host/check/yaml_outline.h"

#include <map>
#include <sstream>
#include <utility>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>

namespace {

TextPlace PlaceOf(const YAML::Mark& mark) { return {mark.line + 1, mark.column + 1}; }

// Follows the nesting of the events. Each open mapping knows the keys it has
// seen and whether its next node is a key; a sequence takes no keys. The
// outermost mapping's keys are the sections.
class OutlineFinder final : public YAML::EventHandler {
public:
    explicit OutlineFinder(YamlOutline& found) : found_(found) {}

    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark& mark, YAML::anchor_t) override {
        Node(nullptr, mark, YamlSection::kNull);
    }
    void OnAlias(const YAML::Mark& mark, YAML::anchor_t) override {
        Node(nullptr, mark, YamlSection::kAlias);
    }
    void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                  const std::string& value) override {
        Node(&value, mark, YamlSection::kText);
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

    // Whether the next node is a section's value.
    bool AtSectionValue() const {
        return levels_.size() == 1 && levels_[0].mapping && !levels_[0].expects_key &&
               !found_.sections.empty();
    }

    // A node inside a section's mapping or list makes it hold entries.
    void Entry() {
        if (levels_.size() == 2 && !found_.sections.empty()) found_.sections.back().empty = false;
    }

    // A scalar (its text), null or alias (none); only a scalar key is compared.
    void Node(const std::string* scalar, const YAML::Mark& mark, YamlSection::Kind kind) {
        if (AtSectionValue()) found_.sections.back().kind = kind;
        Entry();
        if (levels_.empty() || !levels_.back().mapping) return;
        Level& level = levels_.back();
        if (level.expects_key) {
            level.key = scalar != nullptr ? *scalar : std::string();
            if (scalar && levels_.size() == 1) {
                YamlSection section;
                section.name = *scalar;
                section.place = PlaceOf(mark);
                found_.sections.push_back(std::move(section));
            } else if (scalar && *scalar == "<<" && !levels_.front().key.empty()) {
                found_.merge_keys.emplace_back(levels_.front().key, PlaceOf(mark));
            }
            if (scalar) {
                const auto [seen, inserted] = level.first_lines.emplace(*scalar, mark.line + 1);
                if (!inserted) {
                    found_.duplicates.push_back(
                        {Path(), *scalar, mark.line + 1, mark.column + 1, seen->second});
                }
            }
        }
        level.expects_key = !level.expects_key;
    }

    // A collection is a node of the level around it, then a level itself.
    void Open(bool mapping) {
        if (AtSectionValue()) {
            found_.sections.back().kind = mapping ? YamlSection::kMapping : YamlSection::kList;
        }
        Entry();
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

    YamlOutline& found_;
    std::vector<Level> levels_;
};

// Where a document starts and whether it holds anything but one null.
class DocumentStart final : public YAML::EventHandler {
public:
    std::optional<TextPlace> place;
    bool content = false;

    void OnDocumentStart(const YAML::Mark& mark) override { place = PlaceOf(mark); }
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark&, YAML::anchor_t) override {}
    void OnAlias(const YAML::Mark&, YAML::anchor_t) override { content = true; }
    void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t,
                  const std::string&) override {
        content = true;
    }
    void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t,
                         YAML::EmitterStyle::value) override {
        content = true;
    }
    void OnSequenceEnd() override {}
    void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t,
                    YAML::EmitterStyle::value) override {
        content = true;
    }
    void OnMapEnd() override {}
};

}  // namespace

YamlOutline OutlineYaml(const std::string& text) {
    YamlOutline found;
    // The text is in memory: the parser meets no failing stream.
    std::istringstream in(text);
    DocumentStart next;
    try {
        YAML::Parser parser(in);
        OutlineFinder finder(found);
        const bool more = parser.HandleNextDocument(finder);
        found.complete = true;
        if (!more) return found;
        // A document start event is marked where its document starts.
        while (parser.HandleNextDocument(next)) {
            if (next.content) {
                found.later_document = next.place;
                break;
            }
        }
    } catch (const YAML::Exception&) {
        // The threshold file's reader reports the error itself; a later
        // document that the parser rejects is one all the same.
        if (next.place && !found.later_document) found.later_document = next.place;
    }
    return found;
}
