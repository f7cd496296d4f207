#pragma once

#include <string>
#include <vector>

#include <json/value.h>

// Reads a whole JSON file (comments allowed). Syntax errors, an unreadable
// file and text after the document throw HostError(kExitUsage) with
// "FILE:LINE:COLUMN: message".
Json::Value ReadJsonDocument(const std::string& path);

// "FILE:LINE:COLUMN" of a value parsed by ReadJsonDocument, for messages
// about its contents.
std::string JsonLocation(const std::string& path, const Json::Value& value);

// A member name that its object already holds. The reader keeps the last
// value given, so the earlier ones are lost without a word.
struct JsonDuplicateKey {
    // The names of the members and the positions in lists ("[0]") that lead
    // to the object, outermost first.
    std::vector<std::string> path;
    std::string key;
    std::string location;  // "FILE:LINE:COLUMN" of the repeated name
    unsigned first_line;   // and where it first appears
    unsigned first_column;
};

// The repeated member names of a document that ReadJsonDocument read, in the
// order they appear. Names are compared as the reader compares them, after
// their escapes are decoded.
std::vector<JsonDuplicateKey> FindJsonDuplicateKeys(const std::string& path);
