#include "fuzz/fuzz_input.h"

#include <memory>

#include <json/reader.h>

namespace qz::fuzz {

Json::Value ParseDocument(const std::string& text) {
    // A reader of its own per document: a reader keeps the errors of its last
    // parse until the next one.
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    Json::Value document;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &document, &errors)) {
        return Json::Value();
    }
    return document;
}

const Json::Value& MemberOf(const Json::Value& object, const char* key) {
    static const Json::Value null;
    if (!object.isObject()) return null;
    const Json::Value* member = object.find(key, key + std::char_traits<char>::length(key));
    return member != nullptr ? *member : null;
}

}  // namespace qz::fuzz
