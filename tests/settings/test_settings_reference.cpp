// The README's settings reference and the settings fuzzer's dictionary
// against the tables the driver and the engine read their keys through: a
// key added, renamed or given other bounds in code fails here until the
// documentation and the dictionary say the same.

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "drivers/qz_ac_pdu/qz_ac_pdu_settings.h"
#include "unidata/band_threshold_settings.h"
#include "unidata/mobile_threshold_settings.h"
#include "unidata/settings_text.h"

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The README's text from `heading` to the next heading of its level or above.
std::string Section(const std::string& readme, const std::string& heading) {
    const std::size_t start = readme.find("\n" + heading + "\n");
    if (start == std::string::npos) return std::string();
    const std::size_t end = readme.find("\n#", start + heading.size() + 2);
    return readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::vector<std::string> Cells(const std::string& row) {
    std::vector<std::string> cells;
    std::istringstream in(row.substr(1));
    for (std::string cell; std::getline(in, cell, '|');) {
        const std::size_t first = cell.find_first_not_of(' ');
        const std::size_t last = cell.find_last_not_of(' ');
        cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    return cells;
}

// Written out here, independent of the code, as a reader sees them.
const char* KindName(SettingKind kind) {
    switch (kind) {
        case SettingKind::kOperatorMode:
            return "operator mode";
        case SettingKind::kChannel:
            return "channel";
        case SettingKind::kLevel:
            return "level";
        case SettingKind::kAlarmDelay:
            return "alarm delay";
        case SettingKind::kClearDelay:
            return "recovery delay";
    }
    return "?";
}

std::string Bounds(const SettingFacts& setting) {
    if (setting.min == INT_MIN && setting.max == INT_MAX) return "any int";
    return std::to_string(setting.min) + " to " + std::to_string(setting.max);
}

// Key, input, kind, default and bounds of a row, as the README writes them.
std::vector<std::string> RowOf(const SettingFacts& setting) {
    return {std::string("`") + setting.key + "`",
            setting.input == kDeviceSetting ? "device" : std::to_string(setting.input + 1),
            KindName(setting.kind), std::to_string(setting.default_value), Bounds(setting)};
}

TEST(SettingsReference, ReadmeTableIsTheDriversTable) {
    const std::string section = Section(ReadText(QZ_SOURCE_DIR "/README.md"), "### \"appSetting\"");
    ASSERT_FALSE(section.empty());
    std::vector<std::vector<std::string>> rows;
    // The section's first table; its rows after the heading and the rule.
    std::istringstream lines(section);
    bool in_table = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, 1, "|") != 0) {
            if (in_table) break;
            continue;
        }
        in_table = true;
        if (line.compare(0, 3, "| `") != 0) continue;
        std::vector<std::string> cells = Cells(line);
        ASSERT_EQ(cells.size(), 6u) << line;
        cells.pop_back();  // the meaning is for the reader
        rows.push_back(cells);
    }
    std::vector<std::vector<std::string>> expected;
    for (const SettingFacts& setting : kSettings) expected.push_back(RowOf(setting));
    EXPECT_EQ(rows, expected);
}

// Every key of "appSetting", of the settings and of the two forms of
// "thresholdSetting".
std::set<std::string> EveryKey() {
    std::set<std::string> keys(std::begin(kSettingsKeys), std::end(kSettingsKeys));
    for (const SettingFacts& setting : kSettings) keys.insert(setting.key);
    keys.insert({kBandEntryIdKey, kBandEntrySignalKey, kMobileSignalNameKey});
    for (const BandMembers& band : kBandMembers) {
        keys.insert({band.value, band.recovery, band.level});
    }
    for (const MobileDescriptionPart& part : kMobileDescriptionParts) keys.insert(part.key);
    return keys;
}

TEST(SettingsReference, ReadmeShowsEveryThresholdSettingKey) {
    const std::string section =
        Section(ReadText(QZ_SOURCE_DIR "/README.md"), "### \"thresholdSetting\"");
    ASSERT_FALSE(section.empty());
    std::vector<std::string> keys = {kBandEntryIdKey, kBandEntrySignalKey, kMobileSignalNameKey};
    for (const BandMembers& band : kBandMembers) {
        keys.insert(keys.end(), {band.value, band.recovery, band.level});
    }
    for (const MobileDescriptionPart& part : kMobileDescriptionParts) keys.push_back(part.key);
    for (const std::string& key : keys) {
        EXPECT_NE(section.find("\"" + key + "\":"), std::string::npos) << key;
    }
}

// The dictionary gives every key as the fuzzer should splice it in: quoted
// and followed by a colon.
TEST(SettingsReference, FuzzDictionaryHasEveryKey) {
    std::set<std::string> entries;
    std::istringstream lines(ReadText(QZ_SOURCE_DIR "/fuzz/dict/settings.dict"));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t open = line.find("=\"");
        if (line.empty() || line[0] == '#' || open == std::string::npos) continue;
        std::string value = line.substr(open + 2, line.size() - open - 3);
        for (std::size_t at; (at = value.find("\\x22")) != std::string::npos;) {
            value.replace(at, 4, "\"");
        }
        entries.insert(value);
    }
    ASSERT_FALSE(entries.empty());
    for (const std::string& key : EveryKey()) {
        EXPECT_EQ(entries.count("\"" + key + "\":"), 1u) << key;
    }
}

}  // namespace
