#pragma once

#include <optional>
#include <string>
#include <vector>

// A place in a text, both from 1.
struct TextPlace {
    int line = 0;
    int column = 0;
};

// A mapping key of a YAML document that the same mapping already holds.
struct YamlDuplicate {
    std::vector<std::string> path;  // the keys of the mappings above it, outermost first
    std::string key;
    int line;        // 1-based, of the repeated key
    int column;      // 1-based
    int first_line;  // of the key's first appearance
};

// A top-level key of the first document and the kind of its value.
struct YamlSection {
    enum Kind { kMapping, kList, kText, kNull, kAlias } kind = kNull;
    std::string name;
    TextPlace place;    // of the key
    bool empty = true;  // a mapping or list without entries
};

// What the YAML parser's own events show of a threshold file's text, beyond
// the values the reader takes.
struct YamlOutline {
    std::vector<YamlDuplicate> duplicates;  // in the order they appear
    std::vector<YamlSection> sections;      // the first document's top-level keys
    // Merge keys ("<<") below a section, with the section's name: the
    // reader does not merge, it takes "<<" as a key.
    std::vector<std::pair<std::string, TextPlace>> merge_keys;
    // Where a second document with content starts: the reader takes the
    // first document only.
    std::optional<TextPlace> later_document;
    // Whether the parser took the whole first document; the kind of the last section
    // seen before an error may be wrong.
    bool complete = false;
};

// The outline of `text`. A document the parser rejects gives what was seen
// before the error; the reader reports the error itself.
YamlOutline OutlineYaml(const std::string& text);
