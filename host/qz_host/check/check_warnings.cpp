#include "host/qz_host/check/check_warnings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <optional>
#include <string_view>

#include <yaml-cpp/exceptions.h>
#include <boost/property_tree/detail/file_parser_error.hpp>
#include <boost/property_tree/exceptions.hpp>
#include <boost/property_tree/ptree.hpp>

#include "host/qz_host/check/yaml_duplicates.h"
#include "host/qz_host/run/file_reading.h"
#include "host/streams/cout_redirect.h"
#include "unidata/rule_tables.h"
#include "unidata/threshold_file_discovery.h"
#include "unidata/threshold_file_loader.h"

namespace {

std::string Cause(int error) { return std::strerror(error); }

bool EndsWith(const std::string& text, std::string_view ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// The error of reading a threshold file as the device reads it in `mode`:
// what the reader throws, and the same with the file and place named.
struct FileError {
    std::string thrown;
    std::string located;
};

std::optional<FileError> ReadingError(const std::string& name, int mode) {
    try {
        // The readers write the device's diagnostic lines, which a check
        // does not repeat.
        qz::streams::CoutDiscard silence;
        AiRules ai_rules;
        AlarmRules alarm_rules;
        ReadThresholdFile(name)->Store(mode, ai_rules, alarm_rules);
        return std::nullopt;
    } catch (const YAML::Exception& error) {
        const std::string place = error.mark.is_null()
                                      ? std::string()
                                      : ":" + std::to_string(error.mark.line + 1) + ":" +
                                            std::to_string(error.mark.column + 1);
        return FileError{error.what(), name + place + ": " + error.msg};
    } catch (const boost::property_tree::ptree_bad_path& error) {
        const std::string section = error.path<boost::property_tree::ptree::path_type>().dump();
        return FileError{error.what(), name + ": section [" + section +
                                           "] is missing or empty, and operator mode " +
                                           std::to_string(mode) + " needs it"};
    } catch (const boost::property_tree::file_parser_error& error) {
        return FileError{error.what(), error.filename() + ":" + std::to_string(error.line()) +
                                           ": " + error.message()};
    } catch (const std::exception& error) {
        return FileError{error.what(), name + ": " + error.what()};
    }
}

}  // namespace

ThresholdCandidates InspectThresholdCandidates(const PluginLibrary& plugin,
                                               const DeviceConfig& config) {
    ThresholdCandidates result;
    std::string device_type;
    int mode = kInitialOperatorMode;
    try {
        device_type = plugin.CreateDevice()->DeviceType();
        mode = ReadOperatorMode(config.settings).value_or(kInitialOperatorMode);
    } catch (...) {
        return result;  // setting up the device reports the same error with its data id
    }
    const unsigned data_id = config.data_id;
    for (const std::string& name :
         ThresholdFileCandidates(data_id, device_type, OperatorName(mode))) {
        struct stat link {};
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
            const int error = errno;
            if (error == ELOOP) {
                result.warnings.push_back("threshold file candidate " + name +
                                          " is a link loop: passed over");
            } else if (S_ISLNK(link.st_mode) && error == ENOENT) {
                result.warnings.push_back("threshold file candidate " + name +
                                          " is a dangling link: passed over");
            } else {
                result.warnings.push_back("threshold file candidate " + name +
                                          " cannot be examined (" + Cause(error) +
                                          "): passed over");
            }
            continue;
        }
        result.chosen = name;
        if (S_ISFIFO(target.st_mode)) {
            result.warnings.push_back("threshold file " + name +
                                      " is a FIFO: the device waits at start-up until something "
                                      "writes to it");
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

std::vector<std::string> ThresholdFileWarnings(const ThresholdCandidates& candidates) {
    std::vector<std::string> warnings = candidates.warnings;
    const std::string& name = candidates.chosen;
    if (candidates.holds_start || name.empty()) return warnings;
    std::ifstream in(name, std::ios::binary);
    if (!in) return warnings;
    if (!EndsWith(name, ".yaml")) {
        char start[kUtf8ByteOrderMark.size()] = {};
        if (in.read(start, sizeof start) &&
            std::string_view(start, sizeof start) == kUtf8ByteOrderMark) {
            warnings.push_back("threshold file " + name +
                               " starts with a UTF-8 byte order mark, which the INI reader takes "
                               "as part of its first line: remove it (the file is refused, or its "
                               "first line read as another)");
        }
        return warnings;
    }
    for (const YamlDuplicate& duplicate : FindYamlDuplicates(in)) {
        std::string text = name + ":" + std::to_string(duplicate.line) + ":" +
                           std::to_string(duplicate.column) + ": ";
        const std::string first = " (first at line " + std::to_string(duplicate.first_line) + ")";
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

std::string LocateThresholdFileError(const ThresholdCandidates& candidates, int mode,
                                     const std::string& message) {
    if (candidates.chosen.empty() || candidates.holds_start) return message;
    const std::optional<FileError> error = ReadingError(candidates.chosen, mode);
    if (!error || error->thrown.empty() || !EndsWith(message, error->thrown)) return message;
    return message.substr(0, message.size() - error->thrown.size()) + error->located;
}
