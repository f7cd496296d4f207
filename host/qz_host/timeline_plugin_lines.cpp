/*
 * Reads two kinds of log line that the plug-in writes, sampling lines and alarm delay lines, into
 * small structs. Each parser moves a string_view along the line with the Consume helpers, which
 * cut off what they match. A line without the parser's prefix yields nullopt, so the caller can
 * try something else; one that has the prefix but breaks the format after it throws TimelineError.
 */
#include "host/qz_host/timeline_plugin_lines.h"

#include <climits>
#include <iterator>

#include "drivers/qz_ac_pdu/qz_ac_pdu_settings.h"
#include "host/qz_host/timeline_model.h"

namespace {

constexpr std::string_view kDelayPrefix = "QZ_AC_PDU alarm delay ";

// In the order of DelayLine::Kind.
constexpr std::string_view kDelayKinds[] = {"raised", "cleared", "alarm absorbed",
                                            "recovery absorbed"};

// The input whose channel key ("di1") `label` is.
std::optional<std::size_t> InputOfLabel(std::string_view label) {
    // The labels come from the driver's own settings table, so the names are not repeated here.
    for (std::size_t i = 0; i < std::size(kInputFacts); ++i) {
        if (label == InputSetting(i, SettingKind::kChannel).key) return i;
    }
    return std::nullopt;
}

bool Consume(std::string_view& text, std::string_view part) {
    // substr clamps to the text's length, so a text shorter than the part simply compares unequal.
    // On failure the text stays as it was, which lets callers try alternatives.
    if (text.substr(0, part.size()) != part) return false;
    text.remove_prefix(part.size());
    return true;
}

// A decimal integer, perhaps negative, within int.
bool ConsumeInteger(std::string_view& text, int& value) {
    const bool negative = !text.empty() && text[0] == '-';
    std::size_t at = negative ? 1 : 0;
    long long magnitude = 0;
    const std::size_t start = at;
    // Ten digits are enough for INT_MAX and cannot overflow long long. Further digits stay in the
    // text, where the caller's next match fails on them: 12345678901 leaves "1".
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 10) {
        magnitude = magnitude * 10 + (text[at] - '0');
        ++at;
    }
    // The limit is on the magnitude, so the lowest value taken is -INT_MAX.
    if (at == start || magnitude > INT_MAX) return false;
    value = static_cast<int>(negative ? -magnitude : magnitude);
    text.remove_prefix(at);
    return true;
}

// Seconds as the driver writes them: digits, perhaps a point and digits.
bool ConsumeSeconds(std::string_view& text) {
    // Only checks and skips the number, without giving its value back. "12" and "12.5" pass; ".5"
    // and "12." are refused with the text untouched.
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0) return false;
    if (digits < text.size() && text[digits] == '.') {
        std::size_t fraction = digits + 1;
        while (fraction < text.size() && text[fraction] >= '0' && text[fraction] <= '9') {
            ++fraction;
        }
        if (fraction == digits + 1) return false;
        digits = fraction;
    }
    text.remove_prefix(digits);
    return true;
}

}  // namespace

std::optional<SampleLine> ParseSampleLine(std::string_view line) {
    if (!Consume(line, "QZ_AC_PDU::process di")) return std::nullopt;
    int number = 0;
    int channel = 0;
    int mode = 0;
    SampleLine sample;
    // "QZ_AC_PDU::process di1_:3 read_value:1 mode:0 value:1" gives input 0, level 1 and status 1.
    // The channel and the mode must be integers but are not kept. The line must end after the
    // status, and the input number must lie within the driver's table.
    if (!ConsumeInteger(line, number) || !Consume(line, "_:") || !ConsumeInteger(line, channel) ||
        !Consume(line, " read_value:") || !ConsumeInteger(line, sample.level) ||
        !Consume(line, " mode:") || !ConsumeInteger(line, mode) || !Consume(line, " value:") ||
        !ConsumeInteger(line, sample.status) || !line.empty() || number < 1 ||
        static_cast<std::size_t>(number) > std::size(kInputFacts)) {
        throw TimelineError("a sampling line of the plug-in that does not read as one");
    }
    // The line counts inputs from 1, the table from 0.
    sample.input = static_cast<std::size_t>(number - 1);
    return sample;
}

std::optional<DelayLine> ParseDelayLine(std::string_view line) {
    if (!Consume(line, kDelayPrefix)) return std::nullopt;
    const TimelineError unread("a delay line of the plug-in that does not read as one");
    const std::size_t colon = line.find(": ");
    if (colon == std::string_view::npos) throw unread;
    DelayLine delay;
    const std::optional<std::size_t> input = InputOfLabel(line.substr(0, colon));
    if (!input) throw unread;
    delay.input = *input;
    line.remove_prefix(colon + 2);
    // Keeps all that follows the label, before the checks below eat into the line.
    delay.detail = std::string(line);
    bool known = false;
    for (std::size_t kind = 0; kind < std::size(kDelayKinds) && !known; ++kind) {
        // Each kind is tried on a copy, so a half match, such as "raised" without " after ",
        // leaves the line whole for the next one.
        std::string_view rest = line;
        if (Consume(rest, kDelayKinds[kind]) && Consume(rest, " after ")) {
            delay.kind = static_cast<DelayLine::Kind>(kind);
            line = rest;
            known = true;
        }
    }
    // For "raised after 5.2 s (delay 5 s)" the loop leaves "5.2 s (delay 5 s)", and these steps
    // must use it up exactly.
    if (!known || !ConsumeSeconds(line) || !Consume(line, " s (delay ") || !ConsumeSeconds(line) ||
        line != " s)") {
        throw unread;
    }
    return delay;
}
