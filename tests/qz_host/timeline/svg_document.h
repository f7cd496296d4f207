#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qz::test {

// An XML element as an XML parser read it: enough of a document tree to
// find a picture's elements by class and read their attributes and text.
struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text;  // the character data directly inside it
    std::vector<std::unique_ptr<XmlElement>> children;

    std::string Attribute(const std::string& key) const;
    // Every element below this one (and this one) with the class given.
    std::vector<const XmlElement*> WithClass(const std::string& css_class) const;
    // The text of this element and of all below it, joined.
    std::string AllText() const;
};

// Parses a whole document; a document that is not well-formed XML throws
// std::runtime_error with the parser's message and the line it failed in.
std::unique_ptr<XmlElement> ParseXml(const std::string& text);

}  // namespace qz::test
