#pragma once

#include <string>

#include <json/value.h>

// Reads a whole JSON file (comments allowed). Syntax errors, an unreadable
// file and text after the document throw HostError(kExitUsage) with
// "FILE:LINE:COLUMN: message".
Json::Value ReadJsonDocument(const std::string& path);

// "FILE:LINE:COLUMN" of a value parsed by ReadJsonDocument, for messages
// about its contents.
std::string JsonLocation(const std::string& path, const Json::Value& value);
