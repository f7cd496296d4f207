/*
 * Checks a line as strict JSON without building a value, and notes where the text of each
 * top-level member lies. After Scan has accepted a line, the typed getters find their member and
 * read it straight from that text. What they cannot settle that way, such as an escaped text or a
 * negative number, goes through Value, which parses the whole line with the JSON library once and
 * keeps the result until the next Scan. The members point into the scanned text, which must
 * outlive their use.
 */
#include "host/qz_host/timeline/timeline_event_scan.h"

#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <json/reader.h>

namespace {

// Deeper values and larger objects are left to the JSON library.
constexpr int kDeepest = 8;
// Sizes the fixed key array in Object and bounds its search for repeated keys: 64 members pass, a
// 65th makes the scan refuse the line.
constexpr std::size_t kMostMembers = 64;

// A recursive-descent check of strict JSON (RFC 8259) over a line.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool AtEnd() {
        Blank();
        return at_ == text_.size();
    }

    // The top-level object, its members into `members`.
    bool TopObject(std::vector<ScannedEvent::Member>& members) {
        Blank();
        return Object(0, &members);
    }

private:
    bool Peek(char c) const { return at_ < text_.size() && text_[at_] == c; }
    bool Take(char c) {
        if (!Peek(c)) return false;
        ++at_;
        return true;
    }

    void Blank() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
    }

    bool Digits() {
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
        return at_ > start;
    }

    bool Number() {
        Take('-');
        // For 01 this takes the 0 and stops; the caller then finds a 1 where a comma or closing
        // bracket must stand, and refuses.
        if (!Take('0') && !Digits()) return false;
        if (Take('.') && !Digits()) return false;
        // An exponent, which qz-host writes for no event of a round, is left
        // to the JSON library with its limits.
        return !Peek('e') && !Peek('E');
    }

    // A string from its opening quote; `escaped` learns of a backslash.
    bool String(bool& escaped) {
        ++at_;
        while (at_ < text_.size()) {
            // Unsigned, so that the bytes of UTF-8 letters, negative where char is signed, are not
            // taken for control characters below.
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c != '\\') continue;
            escaped = true;
            if (at_ >= text_.size()) return false;
            const char e = text_[at_++];
            if (e == 'u') {
                for (int i = 0; i < 4; ++i, ++at_) {
                    if (at_ >= text_.size() ||
                        !std::isxdigit(static_cast<unsigned char>(text_[at_]))) {
                        return false;
                    }
                }
                // Surrogates must pair up; the JSON library decides those.
                const char lead = text_[at_ - 4];
                if (lead == 'd' || lead == 'D') return false;
            } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                return false;
            }
        }
        return false;
    }

    bool Literal(std::string_view word) {
        // Near the end substr gives a shorter text, so a cut "tru" simply differs. Letters after
        // the word are left for the caller to refuse.
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }

    bool Value(int depth, bool& escaped) {
        if (at_ >= text_.size()) return false;
        switch (text_[at_]) {
            case '{':
                // Members of inner objects are checked but not recorded, and `escaped` stays false
                // for them: it tells only of a value that is itself a string.
                return Object(depth + 1, nullptr);
            case '[':
                return Array(depth + 1);
            case '"':
                return String(escaped);
            case 't':
                return Literal("true");
            case 'f':
                return Literal("false");
            case 'n':
                return Literal("null");
            default:
                return Number();
        }
    }

    bool Array(int depth) {
        if (depth > kDeepest) return false;
        ++at_;
        Blank();
        if (Take(']')) return true;
        for (;;) {
            bool escaped = false;
            Blank();
            // After a comma a value must follow: in [1,] the bracket reaches Number, which refuses
            // it.
            if (!Value(depth, escaped)) return false;
            Blank();
            if (Take(']')) return true;
            if (!Take(',')) return false;
        }
    }

    // Repeated keys are refused, as the JSON library's strict reading does.
    bool Object(int depth, std::vector<ScannedEvent::Member>* members) {
        // The top object has depth 0, so eight levels may nest inside it and a ninth is refused,
        // which bounds the recursion.
        if (depth > kDeepest || !Peek('{')) return false;
        ++at_;
        std::array<std::string_view, kMostMembers> keys;
        std::size_t count = 0;
        Blank();
        if (Take('}')) return true;
        for (;;) {
            Blank();
            if (!Peek('"') || count == kMostMembers) return false;
            const std::size_t key_start = at_ + 1;
            bool key_escaped = false;
            // Keys are compared as written, so an escaped spelling of the same key would slip past
            // the check for repeats; such keys go to the library.
            if (!String(key_escaped) || key_escaped) return false;
            // `at_` is past the closing quote. In {"event":1} the key starts at 2 and `at_` is 8,
            // so its length is 8 - 1 - 2 = 5.
            const std::string_view key = text_.substr(key_start, at_ - 1 - key_start);
            for (std::size_t i = 0; i < count; ++i) {
                if (keys[i] == key) return false;
            }
            keys[count++] = key;
            Blank();
            if (!Take(':')) return false;
            Blank();
            const std::size_t value_start = at_;
            bool escaped = false;
            if (!Value(depth, escaped)) return false;
            if (members != nullptr) {
                // The text of a string keeps its quotes, by which Text later tells it from other
                // values.
                members->push_back({key, text_.substr(value_start, at_ - value_start), escaped});
            }
            Blank();
            if (Take('}')) return true;
            if (!Take(',')) return false;
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// A whole number from 0 to `limit` written as digits alone, else nothing.
std::optional<unsigned long long> PlainWhole(std::string_view text, unsigned long long limit) {
    // Nineteen digits stay below 2^64, so the sum in the loop cannot overflow before it is
    // compared with `limit`.
    if (text.empty() || text.size() > 19 || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    unsigned long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > limit) return std::nullopt;
    return value;
}

bool IsNumber(std::string_view value) {
    // The first character is enough, because the scanner has already checked the rest of the
    // value.
    return !value.empty() && (value[0] == '-' || (value[0] >= '0' && value[0] <= '9'));
}

}  // namespace

bool ScannedEvent::Scan(std::string_view line) {
    line_ = line;
    members_.clear();
    // Without this, Value would go on answering from the line before. After a refusal `members_`
    // may be half filled, so the getters are for use only when Scan returned true.
    value_.reset();
    Scanner scanner(line);
    return scanner.TopObject(members_) && scanner.AtEnd();
}

const ScannedEvent::Member* ScannedEvent::Find(std::string_view key) const {
    for (const Member& member : members_) {
        if (member.key == key) return &member;
    }
    return nullptr;
}

std::string ScannedEvent::Kind() const { return Text("event").value_or(std::string()); }

bool ScannedEvent::Has(const char* key) const { return Find(key) != nullptr; }

std::optional<unsigned> ScannedEvent::Whole(const char* key) const {
    const Member* member = Find(key);
    if (member == nullptr || !IsNumber(member->value)) return std::nullopt;
    // 42 is answered here; 3.0 and -1 are not plain digits and go on to the library, which gives 3
    // and nothing.
    if (auto plain = PlainWhole(member->value, UINT_MAX)) return static_cast<unsigned>(*plain);
    // A fraction or an exponent: as the JSON library takes it.
    return JsonEventFields(Value()).Whole(key);
}

std::optional<std::string> ScannedEvent::Text(const char* key) const {
    const Member* member = Find(key);
    if (member == nullptr || member->value.empty() || member->value[0] != '"') return std::nullopt;
    // The raw text still holds the backslashes, so only the library's reading gives the real
    // characters.
    if (member->escaped) return JsonEventFields(Value()).Text(key);
    return std::string(member->value.substr(1, member->value.size() - 2));
}

std::optional<std::vector<std::pair<std::string, int>>> ScannedEvent::Numbers(
    const char* key) const {
    const Member* member = Find(key);
    if (member == nullptr) return std::nullopt;
    std::vector<Member> inner;
    Scanner scanner(member->value);
    // A member that is not an object fails at its first character and gives nothing. The outer
    // scan ended the text at the closing brace, so AtEnd is not needed.
    if (!scanner.TopObject(inner)) return std::nullopt;
    std::vector<std::pair<std::string, int>> numbers;
    for (const Member& entry : inner) {
        const auto plain = PlainWhole(entry.value, INT_MAX);
        // A single entry such as -5 sends the whole object to the library, which accepts negative
        // numbers within int and drops what was gathered so far.
        if (!plain) return JsonEventFields(Value()).Numbers(key);
        numbers.emplace_back(std::string(entry.key), static_cast<int>(*plain));
    }
    return numbers;
}

const Json::Value& ScannedEvent::Value() const {
    // Parsed at the first request and kept, so several fallbacks on one event cost one parse. The
    // reference returned holds until the next Scan.
    if (!value_) {
        Json::CharReaderBuilder builder;
        Json::CharReaderBuilder::strictMode(&builder.settings_);
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        Json::Value value;
        std::string errors;
        reader->parse(line_.data(), line_.data() + line_.size(), &value, &errors);
        value_ = std::move(value);
    }
    return *value_;
}
