#include "host/qz_host/check/check_warnings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "host/qz_host/check/threshold_file_text.h"
#include "host/qz_host/run/threshold_file_error.h"
#include "unidata/threshold_file_discovery.h"

namespace {

std::string Cause(int error) { return std::strerror(error); }

bool EndsWith(const std::string& text, std::string_view ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The files in ./ini/ and in its folders, as "./ini/NAME" and
// "./ini/FOLDER/NAME", sorted. (std::filesystem reads a folder with 64-bit
// offsets on every target, where readdir of a 32-bit build may stop short.)
std::vector<std::string> FilesUnderIni() {
    std::vector<std::string> files;
    const auto list = [&files](const std::string& folder, bool descend) {
        std::vector<std::string> folders;
        std::error_code error;
        for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error)) {
            const std::string path = folder + entry->path().filename().string();
            std::error_code kind_error;
            if (entry->is_directory(kind_error)) {
                if (descend) folders.push_back(path + "/");
            } else if (!kind_error && entry->exists(kind_error)) {
                files.push_back(path);
            }
        }
        return folders;
    };
    for (const std::string& folder : list("./ini/", true)) list(folder, false);
    std::sort(files.begin(), files.end());
    return files;
}

// The operator modes whose folder is `folder` ("./ini/NAME/"), as "3" or
// "1 and 5"; empty when it is no operator's.
std::string ModesOfFolder(const std::string& folder) {
    std::vector<int> modes;
    for (const OperatorModeFacts& facts : kOperatorModes) {
        if (folder == std::string("./ini/") + facts.operator_name + "/")
            modes.push_back(facts.number);
    }
    std::string text;
    for (std::size_t i = 0; i < modes.size(); ++i) {
        if (i != 0) text += i + 1 == modes.size() ? " and " : ", ";
        text += std::to_string(modes[i]);
    }
    return text;
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }
std::string BaseOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Files that discovery would take for the device but for their letter case
// or their operator's folder. A file of another operator's folder is named
// only when discovery takes none: a site may keep files for other modes.
std::vector<std::string> LookalikeWarnings(const std::vector<std::string>& candidates, int mode,
                                           bool none_taken) {
    std::vector<std::string> warnings;
    const std::string own_folder = std::string("./ini/") + OperatorName(mode) + "/";
    for (const std::string& file : FilesUnderIni()) {
        if (std::find(candidates.begin(), candidates.end(), file) != candidates.end()) continue;
        bool named = false;
        for (const std::string& candidate : candidates) {
            if (Lower(file) != Lower(candidate)) continue;
            warnings.push_back("threshold file " + file + " differs from the candidate " +
                               candidate +
                               " only in letter case: discovery compares names exactly and "
                               "does not take it");
            named = true;
            break;
        }
        if (named || !none_taken) continue;
        const std::string folder = FolderOf(file);
        const std::string modes = ModesOfFolder(folder);
        if (modes.empty() || folder == own_folder) continue;
        for (const std::string& candidate : candidates) {
            if (FolderOf(candidate) != own_folder ||
                Lower(BaseOf(candidate)) != Lower(BaseOf(file)))
                continue;
            warnings.push_back("threshold file " + file + " is in the folder of operator mode " +
                               modes + ": in operator mode " + std::to_string(mode) +
                               " the device looks in " + own_folder + " and does not take it");
            break;
        }
    }
    return warnings;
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
    const std::vector<std::string> candidates =
        ThresholdFileCandidates(config.data_id, device_type, OperatorName(mode));
    for (const std::string& name : candidates) {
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
    for (std::string& warning : LookalikeWarnings(candidates, mode, result.chosen.empty())) {
        result.warnings.push_back(std::move(warning));
    }
    return result;
}

std::vector<std::string> ThresholdFileWarnings(const ThresholdCandidates& candidates) {
    std::vector<std::string> warnings = candidates.warnings;
    const std::string& name = candidates.chosen;
    if (candidates.holds_start || name.empty()) return warnings;
    // A file that cannot be read is the device's error, reported with it.
    const std::optional<std::string> text = ThresholdFileText(name);
    if (!text) return warnings;
    for (std::string& warning : ThresholdTextWarnings(name, *text)) {
        warnings.push_back(std::move(warning));
    }
    return warnings;
}

std::string ExplainThresholdFileError(const ThresholdCandidates& candidates, int mode,
                                      const std::string& message) {
    if (candidates.chosen.empty() || candidates.holds_start) return message;
    const std::optional<ThresholdFileError> error =
        ThresholdFileReadingError(candidates.chosen, mode);
    if (!error || !error->yaml_text || !EndsWith(message, error->located)) return message;
    const std::optional<std::string> text = ThresholdFileText(candidates.chosen);
    const std::optional<std::string> cause =
        text ? YamlErrorCause(candidates.chosen, *text, mode, error->line) : std::nullopt;
    if (!cause) return message;
    return message.substr(0, message.size() - error->located.size()) + *cause;
}

std::string ExplainRulesError(const ThresholdCandidates& candidates, int mode,
                              const std::string& thrown) {
    if (candidates.holds_start) return thrown;  // a FIFO: reading it again would wait
    return ExplainThresholdFileError(candidates, mode,
                                     LocatedReaderError(candidates.chosen, mode, thrown));
}
