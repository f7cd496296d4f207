/*
 * Turns the command line into Options and refuses what does not fit with a HostError of usage
 * status. ParseArguments picks the command from the first word, hands timeline to its own parser,
 * and otherwise walks the words in one loop. Small parsers check a value as it is met; rules that
 * join several options are checked after the loop, once all are known. Values are consumed by
 * moving the loop index, so they must be taken in order.
 */
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

#include "host/runtime/host_runtime.h"

#include "host/qz_host/options.h"
#include "host/qz_host/run/errors.h"

namespace {

// Adds the usage hint to errors in the command line itself; Absolute throws without it, since its
// error lies in the working directory.
[[noreturn]] void Fail(const std::string& message) {
    throw HostError(kExitUsage, message + " (qz-host --help shows the usage)");
}

// Relative names are taken from the directory qz-host is started in; one
// that was removed cannot be named, and no relative name can be made whole.
std::string Absolute(const std::string& path) {
    std::error_code error;
    // The error_code overload reports a removed working directory here instead of throwing a
    // filesystem exception.
    const std::filesystem::path whole = std::filesystem::absolute(path, error);
    if (error) {
        throw HostError(kExitUsage,
                        path +
                            ": cannot make it absolute: the working directory cannot be named (" +
                            error.message() + ")");
    }
    // Works on the text alone: a/../b becomes b without a look at the disk, so symbolic links are
    // not followed.
    return whole.lexically_normal().string();
}

// A file name given to an option; an empty one would name the directory
// qz-host is started in.
std::string FileArgument(const std::string& option, const std::string& path) {
    if (path.empty()) Fail(option + " needs a file name, not an empty text");
    return Absolute(path);
}

// "A, B and C" of the host's operations.
std::string OperationList() {
    std::string list;
    const std::size_t count = std::size(qz::host::kOperations);
    for (std::size_t i = 0; i < count; ++i) {
        // With three names the second is preceded by a comma and the last by "and", giving "A, B
        // and C".
        if (i > 0) list += i + 1 == count ? " and " : ", ";
        list += qz::host::kOperations[i];
    }
    return list;
}

// A whole decimal number within [0, limit]; anything else is refused.
unsigned long ParseCount(const std::string& text, unsigned long limit, const std::string& what) {
    // strtoul would accept leading spaces and a sign, and turn -1 into a huge number, so only
    // digits get through. An empty text is refused too.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        Fail(what + " must be a whole number, not \"" + text + "\"");
    }
    // strtoul reports overflow through errno and leaves it alone on success, so an old ERANGE must
    // be cleared first.
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value > limit) Fail(what + " " + text + " is too large");
    return value;
}

double ParsePeriod(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so 1.5s leaves end at the s and is
    // refused. Empty text leaves end on the closing NUL and needs its own test; inf and nan are
    // parsed by strtod and fall to isfinite.
    if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value) || value < 0 ||
        value > 86400) {
        Fail("--period takes seconds from 0 to 86400, not \"" + text + "\"");
    }
    return value;
}

// CH=LEVEL or CH=@FILE.
DiArgument ParseDi(const std::string& text) {
    // The first = separates the two, so a file name may contain more of them. 3=1 gives channel 3
    // level 1, and 3=@a=b gives channel 3 the file a=b.
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) {
        Fail("--di takes CH=LEVEL or CH=@FILE, not \"" + text + "\"");
    }
    DiArgument di;
    di.channel = static_cast<int>(ParseCount(text.substr(0, equals), 1000000, "a DI channel"));
    const std::string source = text.substr(equals + 1);
    if (source[0] == '@') {
        if (source.size() == 1) Fail("--di " + text + " names no file");
        di.file = FileArgument("--di " + text, source.substr(1));
    } else {
        di.level = static_cast<int>(ParseCount(source, 255, "a DI level"));
    }
    return di;
}

// OP or OP:SKIP.
FaultArgument ParseFault(const std::string& text) {
    FaultArgument fault;
    const std::size_t colon = text.find(':');
    // Without a colon find gives npos, and substr then takes the whole text.
    fault.operation = text.substr(0, colon);
    if (fault.operation.empty()) Fail("--fault takes OP or OP:SKIP, not \"" + text + "\"");
    const auto& known = qz::host::kOperations;
    if (std::find(std::begin(known), std::end(known), fault.operation) == std::end(known)) {
        Fail("--fault: the host has no operation \"" + fault.operation + "\"; it has " +
             OperationList());
    }
    // A colon with nothing after it is refused by ParseCount, which takes no empty text; without a
    // colon skip keeps its default.
    if (colon != std::string::npos) {
        fault.skip =
            static_cast<unsigned>(ParseCount(text.substr(colon + 1), 1000000000, "--fault's SKIP"));
    }
    return fault;
}

// timeline [--out FILE.svg] [--device ID] [EVENTS.jsonl | -]
Options ParseTimelineArguments(int argc, const char* const* argv) {
    Options options;
    options.command = Command::kTimeline;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        // rfind with position 0 tests only for a prefix. Both spellings are taken: --out FILE uses
        // the next word, --out=FILE the text from character 6 on.
        if (argument == "--out" || argument.rfind("--out=", 0) == 0) {
            // FileArgument refuses an empty name, so a non-empty timeline means that --out was
            // given before.
            if (!options.timeline.empty()) Fail("timeline takes one --out");
            if (argument == "--out" && i + 1 >= argc) Fail("--out needs a value");
            options.timeline =
                FileArgument("--out", argument == "--out" ? argv[++i] : argument.substr(6));
        } else if (argument == "--device" || argument.rfind("--device=", 0) == 0) {
            // Tests whether a value is present, not whether it is zero, so device 0 counts as
            // given.
            if (options.device) Fail("timeline takes one --device");
            if (argument == "--device" && i + 1 >= argc) Fail("--device needs a value");
            options.device = static_cast<unsigned>(
                ParseCount(argument == "--device" ? argv[++i] : argument.substr(9), 4294967295ul,
                           "--device's data id"));
        } else if (argument == "--help" || argument == "-h") {
            options.command = Command::kHelp;
            return options;
        } else if (argument != "-" && argument.size() > 1 && argument[0] == '-') {
            // A lone - means standard input and does not come here; a file whose name starts with
            // a dash can be given as ./-name.
            Fail("timeline takes only --out FILE.svg, --device ID and the events' file, not " +
                 argument);
        } else if (!options.events.empty()) {
            Fail("timeline draws one run: more than one file of events given: " + argument);
        } else if (argument.empty()) {
            Fail("the events' file name is empty");
        } else {
            options.events = argument == "-" ? argument : Absolute(argument);
        }
    }
    if (options.events.empty()) options.events = "-";
    return options;
}

}  // namespace

Options ParseArguments(int argc, const char* const* argv) {
    Options options;
    // Without a subcommand the scan starts at argv[1], so "qz-host devices.json" is a run of that
    // file.
    int first = 1;
    // No arguments at all run the bundled example, since command defaults to kRun.
    if (argc == 1) {
        options.example = true;
        return options;
    }
    const std::string subcommand = argv[1];
    if (subcommand == "help") {
        if (argc > 2) Fail(subcommand + " takes no arguments");
        options.command = Command::kHelp;
        return options;
    }
    if (subcommand == "timeline") return ParseTimelineArguments(argc, argv);
    // The version of qz-host and of a plug-in: --plugin may come before or
    // after it, and nothing else may come with it.
    bool version = subcommand == "version";
    bool beside_version = false;  // an argument other than --plugin
    if (version) first = 2;
    if (subcommand == "run" || subcommand == "check") {
        options.command = subcommand == "run" ? Command::kRun : Command::kCheck;
        first = 2;
    }
    bool options_ended = false;  // after "--" every word is a configuration
    for (int i = first; i < argc; ++i) {
        std::string argument = argv[i];
        std::string value;
        bool has_value = false;
        if (!options_ended && argument == "--") {
            options_ended = true;
            continue;
        }
        if (!options_ended && argument.rfind("--", 0) == 0) {
            const std::size_t equals = argument.find('=');
            // --di=3=1 is cut at its first =, giving --di and the value 3=1.
            if (equals != std::string::npos) {
                value = argument.substr(equals + 1);
                argument.erase(equals);
                has_value = true;
            }
        }
        // Takes the text after = or else the next word, and then moves the loop's i onto it. Call
        // it once for an option, as a second call could swallow another word.
        auto take_value = [&]() -> std::string {
            if (has_value) return value;
            if (i + 1 >= argc) Fail(argument + " needs a value");
            return argv[++i];
        };
        auto no_value = [&] {
            if (has_value) Fail(argument + " takes no value");
        };
        auto take_configuration = [&] {
            if (!options.config.empty()) Fail("more than one configuration given: " + argument);
            if (argument.empty()) Fail("the configuration's file name is empty");
            // A lone - stands for standard input and must not become a path.
            options.config = argument == "-" ? argument : Absolute(argument);
        };
        if (options_ended) {
            take_configuration();
        } else if (argument == "--help" || argument == "-h") {
            options.command = Command::kHelp;
            // Help wins at once: later words are not looked at, though an error in an earlier word
            // has already ended the parse.
            return options;
        } else if (argument == "--version" || argument == "-V") {
            no_value();
            version = true;
            // Skips the flag at the loop's end, so --version and --plugin can go together in
            // either order.
            continue;
        } else if (argument == "--plugin") {
            options.plugin = FileArgument(argument, take_value());
            continue;
        } else if (argument == "--workdir") {
            options.workdir = FileArgument(argument, take_value());
        } else if (argument == "--period") {
            options.period = ParsePeriod(take_value());
        } else if (argument == "--rounds") {
            options.rounds = ParseCount(take_value(), 1000000000, "--rounds");
        } else if (argument == "--di") {
            options.di.push_back(ParseDi(take_value()));
        } else if (argument == "--scenario") {
            options.scenario = FileArgument(argument, take_value());
        } else if (argument == "--cache") {
            options.cache = FileArgument(argument, take_value());
        } else if (argument == "--cache-max-age") {
            options.cache_max_age = ParseCount(take_value(), 100000000, "--cache-max-age");
        } else if (argument == "--di-default") {
            options.di_default = static_cast<int>(ParseCount(take_value(), 255, "--di-default"));
        } else if (argument == "--json") {
            no_value();
            options.json = true;
        } else if (argument == "--quiet-plugin") {
            no_value();
            options.quiet_plugin = true;
        } else if (argument == "--step") {
            no_value();
            options.step = true;
        } else if (argument == "--calls") {
            no_value();
            options.calls = true;
        } else if (argument == "--timeline") {
            options.timeline = FileArgument(argument, take_value());
        } else if (argument == "--fault") {
            options.faults.push_back(ParseFault(take_value()));
        } else if (argument == "--example") {
            no_value();
            options.example = true;
        } else if (argument.size() > 1 && argument[0] == '-') {
            Fail("unknown option " + argument);
        } else {
            take_configuration();
        }
        // Reached by the words that version cannot stand beside; the branches for --version,
        // --plugin and -- leave by continue.
        beside_version = true;
    }
    // Comes before the checks on the configuration, as version needs none.
    if (version) {
        if (beside_version) Fail("--version takes no other option than --plugin");
        options.command = Command::kVersion;
        return options;
    }
    if (options.example && !options.config.empty()) {
        Fail("--example runs the bundled configuration; give no CONFIG with it");
    }
    if (!options.example && options.config.empty()) Fail("no configuration given");
    if (options.command == Command::kCheck) {
        const bool run_only = options.period || options.rounds || !options.di.empty() ||
                              options.cache_max_age || options.di_default ||
                              !options.scenario.empty() || !options.cache.empty() || options.json ||
                              options.step || options.calls || !options.faults.empty() ||
                              !options.timeline.empty();
        if (run_only) {
            Fail("check takes only --plugin, --workdir, --quiet-plugin and --example");
        }
    }
    if (options.step && options.period) Fail("--step and --period exclude each other");
    if (options.step && options.config == "-") {
        Fail("--step reads standard input, so the configuration cannot come from it");
    }
    return options;
}
