#pragma once

#include <optional>
#include <string>
#include <vector>

// What `qz-host check` reads in the text of the threshold file that
// discovery takes, beyond what the engine's reader takes from it.

// The warnings of the text of threshold file `name`, each naming the file
// and, where there is one, the place as "NAME:LINE:COLUMN: ": an INI file
// that starts with a UTF-8 byte order mark; sections that are neither AI nor
// ALARM, with the nearest of the two; in YAML, repeated sections and keys, a
// section that is a text, and a later document, which the reader drops.
std::vector<std::string> ThresholdTextWarnings(const std::string& name, const std::string& text);

// The cause that the text shows of an error the YAML reader gave for it in
// operator mode `mode`, at `line` (0 when the error has no place), as
// "NAME:LINE:COLUMN: what": a tab in the indentation at or before the line,
// a merge key in a section the mode reads, or such a section that is a
// list. Nothing when the text shows none of them.
std::optional<std::string> YamlErrorCause(const std::string& name, const std::string& text,
                                          int mode, int line);
