#pragma once

#include <optional>
#include <string>
#include <string_view>

// A name or value of a file in double quotes, as a message shows it: a
// control character, a quote, a backslash and every character beyond ASCII
// are escaped as in JSON ("d\u0456_mode"), so that what is printed is what
// the file holds, also where two characters look alike on screen.
std::string Quoted(std::string_view text);

// " (did you mean "MEANT"?)" for the nearest known name of an unknown `key`,
// or "" without one. When the key holds a character that Quoted escapes, the
// suggestion says that it is no letter of the known name, which may look the
// same on screen.
std::string Suggestion(std::string_view key, const std::optional<std::string_view>& meant);
