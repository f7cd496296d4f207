/*
 * Turns the driver's sampling and delay lines back into values. Each parser tries its line's lead
 * first: without the lead the line is none of its kind and the result is empty, with it the rest
 * must fit to the last character or TimelineError is thrown. The Consume helpers share one
 * string_view that shrinks from the front as pieces match, so the order of the calls is the order
 * of the text.
 */
#include "host/qz_host/timeline/timeline_plugin_lines.h"

#include <climits>
#include <cstdlib>
#include <iterator>

#include "drivers/qz_ac_pdu/alarm_delay.h"
#include "drivers/qz_ac_pdu/qz_ac_pdu_lines.h"
#include "drivers/qz_ac_pdu/qz_ac_pdu_settings.h"
#include "host/qz_host/timeline/timeline_model.h"

namespace {

// An event's number is one above its kind's: kRaised is 0 in DelayLine and 1 in AlarmDelay::Event.
// ParseDelayLine rests on this when it subtracts 1 from the index of the text it matched.
static_assert(DelayLine::kRaised + 1 == static_cast<int>(AlarmDelay::Event::kRaised) &&
                  DelayLine::kCleared + 1 == static_cast<int>(AlarmDelay::Event::kCleared) &&
                  DelayLine::kAlarmAbsorbed + 1 ==
                      static_cast<int>(AlarmDelay::Event::kAlarmAbsorbed) &&
                  DelayLine::kRecoveryAbsorbed + 1 ==
                      static_cast<int>(AlarmDelay::Event::kRecoveryAbsorbed),
              "a delay line's kind follows the event that wrote it");

// The input whose channel key ("di1") `label` is.
std::optional<std::size_t> InputOfLabel(std::string_view label) {
    // The whole label must equal the key, so "di1" finds input 0 while a longer label that merely
    // starts with it finds nothing.
    for (std::size_t i = 0; i < std::size(kInputFacts); ++i) {
        if (label == InputSetting(i, SettingKind::kChannel).key) return i;
    }
    return std::nullopt;
}

// Takes `part` off the front of `text`, or leaves `text` as it was and returns false. substr stops
// at the end, so a text shorter than `part` compares unequal and does not throw.
bool Consume(std::string_view& text, std::string_view part) {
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
    // Ten digits are enough for INT_MAX and far too few to overflow a long long. An eleventh digit
    // stays in `text`, where the caller's next piece fails on it.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 10) {
        magnitude = magnitude * 10 + (text[at] - '0');
        ++at;
    }
    // A lone "-" has no digits and fails here, before `value` or `text` is touched.
    if (at == start || magnitude > INT_MAX) return false;
    value = static_cast<int>(negative ? -magnitude : magnitude);
    text.remove_prefix(at);
    return true;
}

// Seconds as the driver writes them: digits, perhaps a point and digits.
bool ConsumeSeconds(std::string_view& text, double* seconds = nullptr) {
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0) return false;
    if (digits < text.size() && text[digits] == kDelayTenths[0]) {
        std::size_t fraction = digits + 1;
        while (fraction < text.size() && text[fraction] >= '0' && text[fraction] <= '9') {
            ++fraction;
        }
        // A point needs a digit after it: "4.5" is taken whole, "4." is refused.
        if (fraction == digits + 1) return false;
        digits = fraction;
    }
    // strtod needs a terminated string, which a view into a longer line is not, hence the copy.
    if (seconds != nullptr)
        *seconds = std::strtod(std::string(text.substr(0, digits)).c_str(), nullptr);
    text.remove_prefix(digits);
    return true;
}

}  // namespace

std::optional<SampleLine> ParseSampleLine(std::string_view line) {
    if (!Consume(line, kSampleLineLead)) return std::nullopt;
    int number = 0;
    int channel = 0;
    int mode = 0;
    SampleLine sample;
    // The tests run left to right, each taking its piece off the line. Channel and mode are read
    // only to check the form. Nothing may follow the status, and the number must name an input of
    // the driver, counted from 1.
    if (!ConsumeInteger(line, number) || !Consume(line, kSampleLabelEnd) ||
        !ConsumeInteger(line, channel) || !Consume(line, kSampleLevel) ||
        !ConsumeInteger(line, sample.level) || !Consume(line, kSampleMode) ||
        !ConsumeInteger(line, mode) || !Consume(line, kSampleStatus) ||
        !ConsumeInteger(line, sample.status) || !line.empty() || number < 1 ||
        static_cast<std::size_t>(number) > std::size(kInputFacts)) {
        throw TimelineError("a sampling line of the plug-in that does not read as one");
    }
    sample.input = static_cast<std::size_t>(number - 1);
    return sample;
}

std::optional<DelayLine> ParseDelayLine(std::string_view line) {
    if (!Consume(line, kDelayLineLead)) return std::nullopt;
    const TimelineError unread("a delay line of the plug-in that does not read as one");
    const std::size_t colon = line.find(kDelayEventLead);
    if (colon == std::string_view::npos) throw unread;
    DelayLine delay;
    const std::optional<std::size_t> input = InputOfLabel(line.substr(0, colon));
    if (!input) throw unread;
    delay.input = *input;
    line.remove_prefix(colon);
    // The size of the array counts its terminating null, hence the 1 taken off. The detail is
    // copied before the loop below consumes the event text; `line` itself keeps the lead, because
    // the event texts are matched with it.
    delay.detail = std::string(line.substr(std::size(kDelayEventLead) - 1));
    bool known = false;
    // The event texts after kNone's, in the order of DelayLine::Kind.
    for (std::size_t kind = 1; kind < std::size(kDelayEventTexts) && !known; ++kind) {
        // A text that does not match leaves `line` alone, so the next one is tried from the same
        // place.
        if (Consume(line, kDelayEventTexts[kind])) {
            delay.kind = static_cast<DelayLine::Kind>(kind - 1);
            known = true;
        }
    }
    // Of "after 4.5 s (delay 5 s)" the 4.5 is kept as `elapsed`; the 5 is only checked to be a
    // number, and stays readable in `detail`.
    if (!known || !ConsumeSeconds(line, &delay.elapsed) || !Consume(line, kDelayOpen) ||
        !ConsumeSeconds(line) || line != std::string_view(kDelayClose)) {
        throw unread;
    }
    return delay;
}
