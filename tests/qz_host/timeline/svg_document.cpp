/*
 * Turns XML text into a tree of elements and searches it. ParseXml feeds the text to expat, which
 * calls Start, Characters and End; these share one Building through the user data pointer. The
 * caller owns the returned root and so the whole tree, and the pointers from WithClass are valid
 * only while that tree lives.
 */
#include "tests/qz_host/timeline/svg_document.h"

#include <expat.h>

#include <stdexcept>

namespace qz::test {
namespace {

struct Building {
    std::unique_ptr<XmlElement> root;
    // The path from the root to the innermost open element, not owned. Growing a children vector
    // moves only the unique_ptrs, so these pointers stay valid.
    std::vector<XmlElement*> open;
};

void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& building = *static_cast<Building*>(data);
    auto element = std::make_unique<XmlElement>();
    element->name = name;
    // Names and values alternate, ended by a null name.
    for (int i = 0; attributes[i] != nullptr; i += 2) {
        element->attributes[attributes[i]] = attributes[i + 1];
    }
    XmlElement* raw = element.get();
    if (building.open.empty()) {
        building.root = std::move(element);
    } else {
        building.open.back()->children.push_back(std::move(element));
    }
    building.open.push_back(raw);
}

void XMLCALL End(void* data, const XML_Char*) { static_cast<Building*>(data)->open.pop_back(); }

void XMLCALL Characters(void* data, const XML_Char* text, int length) {
    auto& building = *static_cast<Building*>(data);
    // The text has no terminating null and may come in several pieces, hence the length and the
    // append.
    if (!building.open.empty()) building.open.back()->text.append(text, length);
}

void Collect(const XmlElement& element, const std::string& css_class,
             std::vector<const XmlElement*>& found) {
    // Compares the whole attribute: class="bar open" does not match "bar".
    if (element.Attribute("class") == css_class) found.push_back(&element);
    for (const auto& child : element.children) Collect(*child, css_class, found);
}

}  // namespace

std::string XmlElement::Attribute(const std::string& key) const {
    auto it = attributes.find(key);
    return it == attributes.end() ? std::string() : it->second;
}

std::vector<const XmlElement*> XmlElement::WithClass(const std::string& css_class) const {
    std::vector<const XmlElement*> found;
    Collect(*this, css_class, found);
    return found;
}

std::string XmlElement::AllText() const {
    std::string all = text;
    // Own text comes first, so <a>x<b>y</b>z</a> gives "xzy".
    for (const auto& child : children) all += child->AllText();
    return all;
}

std::unique_ptr<XmlElement> ParseXml(const std::string& text) {
    Building building;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &building);
    XML_SetElementHandler(parser, Start, End);
    XML_SetCharacterDataHandler(parser, Characters);
    // Fed a line at a time, so that a failure names its line without expat's
    // position calls, which newer releases deprecate for ones older releases
    // lack.
    bool parsed = true;
    std::size_t line = 0;
    std::size_t begin = 0;
    bool last = false;
    while (parsed && !last) {
        const std::size_t newline = text.find('\n', begin);
        const std::size_t end = newline == std::string::npos ? text.size() : newline + 1;
        // "a\nb" goes in as "a\n" and "b"; empty text still makes one final call, which expat
        // rejects for having no element.
        last = end == text.size();
        ++line;
        parsed = XML_Parse(parser, text.data() + begin, static_cast<int>(end - begin), last) ==
                 XML_STATUS_OK;
        begin = end;
    }
    // Built before the parser is freed, since the error code is read from it.
    const std::string problem = parsed ? std::string()
                                       : std::string(XML_ErrorString(XML_GetErrorCode(parser))) +
                                             " in line " + std::to_string(line);
    XML_ParserFree(parser);
    if (!parsed) throw std::runtime_error("not well-formed XML: " + problem);
    return std::move(building.root);
}

}  // namespace qz::test
