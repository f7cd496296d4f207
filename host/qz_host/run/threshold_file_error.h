#pragma once

#include <optional>
#include <string>

#include "host/qz_host/run/configuration.h"

// The errors of a device's threshold file as qz-host names them, in a run
// and in a check alike: "FILE:LINE:COLUMN: what" where the reader gives a
// place, "FILE: cannot open it: REASON" (or "cannot read it") with the
// system's reason for a file that cannot be opened or read, and "FILE:
// section [S] is missing or empty, and operator mode M needs it" for an INI
// file without a section that the mode needs.

// The error of reading threshold file `name` as the device reads it in
// operator mode `mode`.
struct ThresholdFileError {
    std::string thrown;   // what the reader's exception says
    std::string located;  // the same in the form above
    // A YAML error of the text, at this line (0: the reader gave none).
    bool yaml_text = false;
    int line = 0;
};

// Reads the file with the engine's reader, its diagnostic lines discarded:
// its error, or nothing when it reads.
std::optional<ThresholdFileError> ThresholdFileReadingError(const std::string& name, int mode);

// The text of a threshold file, read whole; nothing when it cannot be read.
std::optional<std::string> ThresholdFileText(const std::string& name);

// The message of a device whose InitSetting failed with `message`, of
// device type `device_type`: when it ends with what the reader of the file
// that discovery takes throws for it, that part in the form above. Any other
// message is returned as it is.
std::string LocatedInitSettingError(const DeviceConfig& config, const std::string& device_type,
                                    const std::string& message);

// `message`, which ends with what the reader of threshold file `name`
// throws for it in operator mode `mode`, with that part in the form above;
// any other message, or an empty `name`, as it is.
std::string LocatedReaderError(const std::string& name, int mode, const std::string& message);
