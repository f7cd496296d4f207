#include "host/qz_host/run/threshold_file_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include <yaml-cpp/exceptions.h>
#include <boost/property_tree/detail/file_parser_error.hpp>
#include <boost/property_tree/exceptions.hpp>
#include <boost/property_tree/ptree.hpp>

#include "host/qz_host/run/file_reading.h"
#include "host/streams/cout_redirect.h"
#include "unidata/operator_mode.h"
#include "unidata/rule_tables.h"
#include "unidata/threshold_file_discovery.h"
#include "unidata/threshold_file_loader.h"

namespace {

// A threshold file is a few kilobytes; more than this is surely none.
constexpr std::size_t kLargestThresholdFile = 16 * 1024 * 1024;

// Why a file cannot be read, in the system's words: "cannot open it: ..."
// or "cannot read it: ...". Nothing when it can be read now.
std::optional<std::string> SystemReason(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "cannot open it: " + std::string(std::strerror(errno));
    char byte;
    const ssize_t got = ::read(fd, &byte, 1);
    const int error = errno;
    ::close(fd);
    if (got < 0 && error != EAGAIN) return "cannot read it: " + std::string(std::strerror(error));
    return std::nullopt;
}

// The column of the first character of line `line` (from 1) of the file
// that is not a blank: where the INI reader's complaint about the line
// starts. 1 when the file cannot be read again.
int FirstColumn(const std::string& name, int line) {
    const std::optional<std::string> text = ThresholdFileText(name);
    if (!text) return 1;
    std::size_t start = 0;
    for (int i = 1; i < line && start != std::string::npos; ++i) {
        start = text->find('\n', start);
        if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return 1;
    const std::size_t first = text->find_first_not_of(" \t", start);
    return first == std::string::npos ? 1 : static_cast<int>(first - start + 1);
}

bool EndsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// The file that discovery takes, the first candidate that exists, when it
// is a plain file or a folder: reading anything else again may wait for a
// writer or not end.
std::string ChosenFile(unsigned data_id, const std::string& device_type, int mode) {
    for (const std::string& name :
         ThresholdFileCandidates(data_id, device_type, OperatorName(mode))) {
        if (::access(name.c_str(), F_OK) != 0) continue;
        struct stat info {};
        const bool plain =
            ::stat(name.c_str(), &info) == 0 && (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode));
        return plain ? name : std::string();
    }
    return std::string();
}

}  // namespace

std::optional<std::string> ThresholdFileText(const std::string& name) {
    FileRead read = ReadWholeFile(name, kLargestThresholdFile);
    if (read.status != FileRead::kRead) return std::nullopt;
    return std::move(read.bytes);
}

std::optional<ThresholdFileError> ThresholdFileReadingError(const std::string& name, int mode) {
    try {
        // The readers write the device's diagnostic lines, which are not
        // repeated.
        qz::streams::CoutDiscard silence;
        AiRules ai_rules;
        AlarmRules alarm_rules;
        ReadThresholdFile(name)->Store(mode, ai_rules, alarm_rules);
        return std::nullopt;
    } catch (const YAML::BadFile& error) {
        return ThresholdFileError{error.what(),
                                  name + ": " + SystemReason(name).value_or(error.msg)};
    } catch (const YAML::Exception& error) {
        if (error.mark.is_null())
            return ThresholdFileError{error.what(), name + ": " + error.msg, true};
        const int line = error.mark.line + 1;
        return ThresholdFileError{error.what(),
                                  name + ":" + std::to_string(line) + ":" +
                                      std::to_string(error.mark.column + 1) + ": " + error.msg,
                                  true, line};
    } catch (const boost::property_tree::ptree_bad_path& error) {
        const std::string section = error.path<boost::property_tree::ptree::path_type>().dump();
        return ThresholdFileError{error.what(), name + ": section [" + section +
                                                    "] is missing or empty, and operator mode " +
                                                    std::to_string(mode) + " needs it"};
    } catch (const boost::property_tree::file_parser_error& error) {
        // The INI reader gives line 0, or a read error, when it cannot open
        // or read the file.
        if (error.line() == 0 || error.message() == "read error") {
            if (const std::optional<std::string> reason = SystemReason(error.filename())) {
                return ThresholdFileError{error.what(), error.filename() + ": " + *reason};
            }
        }
        const int line = static_cast<int>(error.line());
        return ThresholdFileError{error.what(), error.filename() + ":" + std::to_string(line) +
                                                    ":" + std::to_string(FirstColumn(name, line)) +
                                                    ": " + error.message()};
    } catch (const std::exception& error) {
        return ThresholdFileError{error.what(),
                                  name + ": " + SystemReason(name).value_or(error.what())};
    }
}

std::string LocatedInitSettingError(const DeviceConfig& config, const std::string& device_type,
                                    const std::string& message) {
    int mode = kInitialOperatorMode;
    try {
        mode = ReadOperatorMode(config.settings).value_or(kInitialOperatorMode);
    } catch (const std::exception&) {
        return message;  // the mode itself cannot be read: that is the failure
    }
    return LocatedReaderError(ChosenFile(config.data_id, device_type, mode), mode, message);
}

std::string LocatedReaderError(const std::string& name, int mode, const std::string& message) {
    if (name.empty()) return message;
    const std::optional<ThresholdFileError> error = ThresholdFileReadingError(name, mode);
    if (!error || error->thrown.empty() || !EndsWith(message, error->thrown)) return message;
    return message.substr(0, message.size() - error->thrown.size()) + error->located;
}
