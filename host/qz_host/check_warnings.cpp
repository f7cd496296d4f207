/*
 * Compares what a device's settings and threshold file say with what the device's conversions make
 * of them, and returns each difference as a sentence. A settings value is judged twice: strictly
 * on its text, to find a flaw, and through the conversion, to show the value that results.
 * Threshold files take two steps: the candidates are examined with lstat and stat, without opening
 * them, and that outcome then decides whether the chosen file is opened and searched for repeated
 * keys.
 */
#include "host/qz_host/check_warnings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "drivers/qz_ac_pdu/qz_ac_pdu_facts.h"
#include "host/qz_host/yaml_duplicates.h"
#include "unidata/band_threshold_settings.h"
#include "unidata/settings_text.h"
#include "unidata/threshold_file_discovery.h"

namespace {

// The value as the settings show it: a text in quotes, a number bare.
std::string Shown(const Json::Value& value) {
    // The quotes tell the text "5" from the number 5 in a warning. Arrays and objects must be
    // ruled out by the caller, because asString throws on them.
    return value.isString() ? "\"" + value.asString() + "\"" : value.asString();
}

// Whether strtod reads the whole text as a finite number.
std::optional<double> WholeNumber(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const double number = std::strtod(begin, &end);
    // Nothing consumed ("" or "abc"), a rest left over ("1.5x") and a result that is not finite
    // ("inf", "nan", "1e999") all count as no number.
    if (end == begin || *end != '\0' || !std::isfinite(number)) return std::nullopt;
    return number;
}

// How an integer setting differs from what its conversion reads, or nothing
// when it is an integer within int.
std::optional<std::string> IntegerFlaw(const Json::Value& value) {
    // Tested first, because the text of a boolean is "true" or "false" and would otherwise be
    // reported as not a number.
    if (value.isBool()) return "is " + value.asString() + ", a boolean";
    const std::string text = value.asString();
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an older ERANGE would
    // make a good value look too large.
    errno = 0;
    const long long integer = std::strtoll(begin, &end, 10);
    if (end != begin && *end == '\0') {
        // ERANGE covers numbers too large even for long long; the comparisons catch those in
        // between, such as 3000000000.
        if (errno == ERANGE || integer < INT_MIN || integer > INT_MAX) {
            return "is " + Shown(value) + ", beyond int";
        }
        return std::nullopt;
    }
    // The text is not a plain integer, so a second reading as double picks the wording: "abc" is
    // not a number, "1e12" is beyond int, "2.5" is not an integer.
    const std::optional<double> number = WholeNumber(text);
    if (!number) return "is " + Shown(value) + ", not a number";
    if (*number < INT_MIN || *number > INT_MAX) return "is " + Shown(value) + ", beyond int";
    return "is " + Shown(value) + ", not an integer";
}

// The warnings of one "appSetting" member that the device reads as an
// integer; a channel also must not be negative.
void CheckIntegerMember(const Json::Value& app, const char* key, bool channel,
                        std::vector<std::string>& warnings) {
    const Json::Value* value = FindMember(app, key);
    // Absent and null members draw no warning, and arrays and objects have to leave here because
    // IntegerFlaw calls asString. MemberInt's result is dereferenced untested below, so it must
    // hold a value for whatever scalar passes.
    if (value == nullptr || value->isNull() || value->isArray() || value->isObject()) return;
    const int read = *MemberInt(app, key, "appSetting");
    const std::string member = std::string("\"appSetting\" member \"") + key + "\" ";
    // A flaw takes precedence over the sign test, so a member gives at most one warning. A channel
    // of -1 is a sound integer and therefore gets as far as the second branch.
    if (const auto flaw = IntegerFlaw(*value)) {
        warnings.push_back(member + *flaw + ": reads as " + std::to_string(read));
    } else if (channel && read < 0) {
        warnings.push_back(member + "is " + Shown(*value) + ", below 0: reads DI channel " +
                           std::to_string(read) + ", which no controller has");
    }
}

// Null and objects must be excluded before the call, since both would fall through to "a number".
const char* KindOf(const Json::Value& value) {
    if (value.isArray()) return "an array";
    if (value.isString()) return "a text";
    if (value.isBool()) return "a boolean";
    return "a number";
}

// Streaming keeps six significant digits and drops trailing zeros, so 0.1f shows as 0.1, where
// std::to_string would give 0.100000.
std::string FloatText(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// The entry must be an object, which the caller checks. Each member is judged on its own, so one
// band can give up to three warnings: value and recovery are checked as floats, the level as an
// integer.
void CheckBandEntry(const std::string& name, const Json::Value& entry,
                    std::vector<std::string>& warnings) {
    const std::string where = "thresholdSetting \"" + name + "\"";
    for (const BandMembers& band : kBandMembers) {
        for (const char* key : {band.value, band.recovery, band.level}) {
            const Json::Value* value = FindMember(entry, key);
            if (value == nullptr || value->isNull() || value->isArray() || value->isObject()) {
                continue;
            }
            const std::string text = value->asString();
            if (text.empty()) continue;  // the band is not loaded
            const std::string member = where + " member \"" + key + "\" ";
            // This compares pointers, not letters: key is a copy of one of this band's three
            // pointers, so equality singles out the level.
            if (key == band.level) {
                if (const auto flaw = IntegerFlaw(*value)) {
                    warnings.push_back(member + *flaw + ": reads as " +
                                       std::to_string(SettingInt(text)));
                }
                continue;
            }
            // Finiteness is judged on this float and not on a double, because float ends near
            // 3.4e38 and a number that is finite as a double can lie beyond it. Booleans are
            // sorted out before that, as their text would fail the number test.
            const float read = SettingFloat(text);
            if (value->isBool()) {
                warnings.push_back(member + "is " + text + ", a boolean: reads as " +
                                   FloatText(read));
            } else if (!std::isfinite(read)) {
                warnings.push_back(member + "is " + Shown(*value) + ", not finite: reads as " +
                                   FloatText(read) + ", which no value passes");
            } else if (!WholeNumber(text)) {
                warnings.push_back(member + "is " + Shown(*value) + ", not a number: reads as " +
                                   FloatText(read));
            }
        }
    }
}

// strerror may reuse its buffer on the next call; returning a std::string keeps a copy.
std::string Cause(int error) { return std::strerror(error); }

}  // namespace

std::vector<std::string> SettingsWarnings(const Json::Value& settings,
                                          const OperatorModeFacts& mode) {
    std::vector<std::string> warnings;
    const Json::Value* app = FindMember(settings, "appSetting");
    // A null "appSetting" is treated like an absent one. Excluding null and objects here also
    // meets what KindOf needs.
    if (app != nullptr && !app->isNull() && !app->isObject()) {
        warnings.push_back(std::string("\"appSetting\" is ") + KindOf(*app) +
                           ", not an object: none of it is read");
    } else if (app != nullptr && app->isObject()) {
        CheckIntegerMember(*app, kOperatorModeKey, false, warnings);
        for (const InputFacts& input : kInputFacts) {
            CheckIntegerMember(*app, input.channel_key, true, warnings);
            CheckIntegerMember(*app, input.mode_key, false, warnings);
        }
    }
    const Json::Value* thresholds = FindMember(settings, "thresholdSetting");
    // The band members are looked for only when the operator mode uses the band form; in another
    // form the entries are not examined here.
    if (mode.settings_form == SettingsForm::kBands && thresholds != nullptr &&
        thresholds->isObject()) {
        for (auto it = thresholds->begin(); it != thresholds->end(); ++it) {
            if (it->isObject()) CheckBandEntry(it.name(), *it, warnings);
        }
    }
    return warnings;
}

ThresholdCandidates InspectThresholdCandidates(const PluginLibrary& plugin,
                                               const DeviceConfig& config) {
    ThresholdCandidates result;
    std::string device_type;
    int mode = kInitialOperatorMode;
    try {
        device_type = plugin.CreateDevice()->DeviceType();
        // Settings that give no operator mode fall back to the initial one, so the candidate names
        // are still built for a definite mode.
        mode = ReadOperatorMode(config.settings).value_or(kInitialOperatorMode);
    } catch (...) {
        return result;  // setting up the device reports the same error with its data id
    }
    const unsigned data_id = config.data_id;
    // Candidates are tried in order and the first one that stat can resolve ends the loop; those
    // after it are not examined and give no warning.
    for (const std::string& name :
         ThresholdFileCandidates(data_id, device_type, OperatorName(mode))) {
        struct stat link {};
        // lstat looks at the name itself without following a link. A plain missing file therefore
        // ends here silently, while a dangling link passes and is reported after stat fails.
        if (lstat(name.c_str(), &link) != 0) {
            if (errno != ENOENT && errno != ENOTDIR) {
                result.warnings.push_back("threshold file candidate " + name +
                                          " cannot be examined (" + Cause(errno) +
                                          "): passed over");
            }
            continue;
        }
        struct stat target {};
        if (stat(name.c_str(), &target) != 0) {
            // Copied at once, because later library calls may change errno while the tests and the
            // text below still need the failure of stat.
            const int error = errno;
            if (error == ELOOP) {
                result.warnings.push_back("threshold file candidate " + name +
                                          " is a link loop: passed over");
            } else if (S_ISLNK(link.st_mode) && error == ENOENT) {
                // ENOENT alone is not enough for this wording: a plain file removed between the
                // two calls also gives it, and is reported as one that cannot be examined.
                result.warnings.push_back("threshold file candidate " + name +
                                          " is a dangling link: passed over");
            } else {
                result.warnings.push_back("threshold file candidate " + name +
                                          " cannot be examined (" + Cause(error) +
                                          "): passed over");
            }
            continue;
        }
        // Set before the file type is looked at, since a FIFO, a directory or a device is taken as
        // well and only earns a warning.
        result.chosen = name;
        if (S_ISFIFO(target.st_mode)) {
            result.warnings.push_back("threshold file " + name +
                                      " is a FIFO: the device waits at start-up until something "
                                      "writes to it");
            // Keeps ThresholdFileDuplicateWarnings from opening the FIFO, which would make the
            // check itself wait for a writer.
            result.holds_start = true;
        } else if (S_ISDIR(target.st_mode)) {
            result.warnings.push_back("threshold file " + name +
                                      " is a directory: it is taken and cannot be read");
        } else if (!S_ISREG(target.st_mode)) {
            result.warnings.push_back("threshold file " + name +
                                      " is not a regular file: it is taken as one");
        }
        break;
    }
    return result;
}

std::vector<std::string> ThresholdFileDuplicateWarnings(const ThresholdCandidates& candidates) {
    std::vector<std::string> warnings;
    const std::string& name = candidates.chosen;
    const std::string ending = ".yaml";
    // The length test comes before the subtraction, which would wrap around for a short name; it
    // also covers an empty name, when no candidate was chosen. The ending is compared
    // case-sensitively.
    if (candidates.holds_start || name.size() < ending.size() ||
        name.compare(name.size() - ending.size(), ending.size(), ending) != 0) {
        return warnings;
    }
    std::ifstream in(name, std::ios::binary);
    // A file that cannot be opened gives no duplicates and no warning of its own here.
    if (!in) return warnings;
    for (const YamlDuplicate& duplicate : FindYamlDuplicates(in)) {
        std::string text = name + ":" + std::to_string(duplicate.line) + ":" +
                           std::to_string(duplicate.column) + ": ";
        const std::string first = " (first at line " + std::to_string(duplicate.first_line) + ")";
        // The depth of the path picks the wording: empty means a top-level section, one element a
        // key directly in a section. Deeper keys show their path joined with slashes, {"a", "b"}
        // as "a/b", and the text does not say which occurrence is read.
        if (duplicate.path.empty()) {
            text += "section \"" + duplicate.key + "\" appears again" + first +
                    ": only the first is read";
        } else if (duplicate.path.size() == 1) {
            text += "key \"" + duplicate.key + "\" appears again in section \"" +
                    duplicate.path.front() + "\"" + first + ": the last one is read";
        } else {
            std::string path;
            for (const std::string& key : duplicate.path) path += (path.empty() ? "" : "/") + key;
            text += "key \"" + duplicate.key + "\" appears again in \"" + path + "\"" + first;
        }
        warnings.push_back(text);
    }
    return warnings;
}
