#pragma once

#include <istream>
#include <string>
#include <vector>

// A mapping key of a YAML document that the same mapping already holds.
struct YamlDuplicate {
    std::vector<std::string> path;  // the keys of the mappings above it, outermost first
    std::string key;
    int line;        // 1-based, of the repeated key
    int column;      // 1-based
    int first_line;  // of the key's first appearance
};

// The repeated scalar keys of the stream's first document, in the order they
// appear, found with the YAML parser's own events. A document the parser
// rejects gives the duplicates before the error.
std::vector<YamlDuplicate> FindYamlDuplicates(std::istream& in);
