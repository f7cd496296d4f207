// Every figure beside its floor, timed in pairs (bench/paired.h): one
// benchmark per figure, whose single iteration runs the pairs and whose
// counters carry the result. The plug-in's lines go through std::cout to
// /dev/null, or to a regular file with --stdout=<file>; the results go to
// standard error and, with --benchmark_out, to a file.
//
//   qz_bench [--pair_seconds=<s>] [--stdout=<file>] [Google Benchmark flags]

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
#include <yaml-cpp/yaml.h>
#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "bench/bench_device.h"
#include "bench/bench_host.h"
#include "bench/bench_support.h"
#include "bench/paired.h"
#include "bench/required_round.h"
#include "drivers/qz_ac_pdu/qz_ac_pdu_data.h"
#include "host/streams/cout_redirect.h"
#include "tests/support/plugin_library.h"
#include "tests/support/work_dir.h"
#include "unidata/rule_tables.h"

namespace {

using qz::bench::BenchDevice;
using qz::bench::PairedResult;
using qz::bench::Side;
using qz::bench::Timed;
using qz::test::Band;
using qz::test::kBandsInOrder;
using qz::test::PluginLibrary;
using qz::test::TempWorkDir;

constexpr unsigned kDataId = 17;

qz::bench::PairedOptions options;

std::unique_ptr<VQTDIDevice> PluginDevice(unsigned data_id = kDataId) {
    std::unique_ptr<VQTDIDevice> device = PluginLibrary::Get().CreateDevice();
    device->Init(std::weak_ptr<VQTController>(), data_id, Json::Value());
    return device;
}

// A figure: `measure()` builds both sides and runs the pairs; a failed
// precondition throws and marks the figure as an error.
void RegisterFigure(const std::string& name, std::function<PairedResult()> measure) {
    benchmark::RegisterBenchmark(name.c_str(),
                                 [measure](benchmark::State& state) {
                                     PairedResult result{};
                                     try {
                                         for (auto _ : state) result = measure();
                                     } catch (const std::exception& error) {
                                         state.SkipWithError(error.what());
                                         return;
                                     }
                                     state.counters["ours_ns"] = result.ours_ns;
                                     state.counters["floor_ns"] = result.floor_ns;
                                     state.counters["ratio"] = result.ratio;
                                     state.counters["ratio_q1"] = result.ratio_q1;
                                     state.counters["ratio_q3"] = result.ratio_q3;
                                     state.counters["ratio_min"] = result.ratio_min;
                                     state.counters["ratio_max"] = result.ratio_max;
                                     state.counters["pairs"] = result.pairs;
                                     state.counters["ours_block"] = result.ours_count;
                                     state.counters["floor_block"] = result.floor_count;
                                 })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

// ---- 1. One poll round of the plug-in ----------------------------------------

void SetSupplyLevels() {
    qz::bench::SetDiLevel(1, 1);
    qz::bench::SetDiLevel(2, 0);
    qz::bench::SetDiLevel(3, 1);
}

// The lines one round of `device` writes, each with its line end.
std::vector<std::string> RoundLines(VQTDIDevice& device) {
    qz::streams::CoutCapture capture;
    device.process(0, false);
    std::vector<std::string> lines;
    for (const std::string& line : capture.Lines()) lines.push_back(line + "\n");
    return lines;
}

// The plug-in's device and the required-work device of one mode, after a
// check that both write the same lines and take the same local time.
struct RoundDevices {
    explicit RoundDevices(int mode) : required(mode) {
        SetSupplyLevels();
        ours = PluginDevice();
        ours->InitSetting(qz::bench::ModeSettings(mode));
        required.Init(std::weak_ptr<VQTController>(), kDataId, Json::Value());
        lines = RoundLines(*ours);
        if (RoundLines(required) != lines) {
            throw std::runtime_error("the required-work round writes other lines");
        }
        const boost::posix_time::ptime before = boost::posix_time::second_clock::local_time();
        const boost::posix_time::ptime local = qz::bench::LocalTimeNow();
        if (local != before && local != boost::posix_time::second_clock::local_time()) {
            throw std::runtime_error("the required-work round takes another local time");
        }
    }
    TempWorkDir dir;
    std::unique_ptr<VQTDIDevice> ours;
    qz::bench::RequiredWorkDevice required;
    std::vector<std::string> lines;
};

Side WarmRound(VQTDIDevice& device) {
    return Timed([&device] { benchmark::DoNotOptimize(device.process(0, false)); });
}

// Each round alone after the caches were thrashed; the walk is not timed.
Side ColdRound(VQTDIDevice& device) {
    Side side{[&device](int count) {
                  double timed = 0;
                  for (int i = 0; i < count; ++i) {
                      qz::bench::ThrashCaches();
                      const double start = qz::bench::NowNs();
                      benchmark::DoNotOptimize(device.process(0, false));
                      timed += qz::bench::NowNs() - start;
                  }
                  return timed;
              },
              1, 1};
    return side;
}

void RegisterRounds() {
    for (int mode : {2, 1}) {
        const std::string suffix = "/mode:" + std::to_string(mode);
        RegisterFigure("round/warm" + suffix, [mode] {
            RoundDevices devices(mode);
            return RunPaired(WarmRound(*devices.ours), WarmRound(devices.required), options);
        });
        // The same bytes with one write(2) a line, and the record's copy.
        RegisterFigure("round/warm_vs_write" + suffix, [mode] {
            RoundDevices devices(mode);
            const std::vector<std::string>& lines = devices.lines;
            unsigned char source[sizeof(QZ_AC_PDU_Data_t)] = {17,   0, 0,  0,  1, 0,  1,
                                                              0xea, 7, 12, 21, 9, 30, 0};
            unsigned char record[sizeof source];
            const Side floor = Timed([&] {
                for (const std::string& line : lines) {
                    benchmark::DoNotOptimize(write(STDOUT_FILENO, line.data(), line.size()));
                }
                std::memcpy(record, source, sizeof record);
                benchmark::DoNotOptimize(record);
                benchmark::ClobberMemory();
            });
            return RunPaired(WarmRound(*devices.ours), floor, options);
        });
        RegisterFigure("round/cold" + suffix, [mode] {
            RoundDevices devices(mode);
            return RunPaired(ColdRound(*devices.ours), ColdRound(devices.required), options);
        });
    }
}

// ---- 2. InitSetting with a threshold file, mode 1 ------------------------------

enum Format { kIni = 0, kYaml = 1 };
const char* const kFormatNames[] = {"ini", "yaml"};

// Writes a file of `rules` rules, half AI and half ALARM, for the device
// with `data_id` in the working directory; returns its path.
std::string WriteRuleFile(const TempWorkDir& dir, int format, int rules, unsigned data_id) {
    const int ai = rules / 2;
    const int alarm = rules - ai;
    const std::string name = "ini/" + std::to_string(data_id) + (format == kIni ? ".ini" : ".yaml");
    dir.Write(name,
              format == kIni ? qz::bench::IniRules(ai, alarm) : qz::bench::YamlRules(ai, alarm));
    return dir.Path() + "/" + name;
}

// InitSetting of a new device of `data_id`; creating and deleting the
// device is not timed.
Side InitSetting(unsigned data_id, double units) {
    return Side{[data_id](int count) {
                    const Json::Value settings = qz::bench::ModeSettings(1);
                    double timed = 0;
                    for (int i = 0; i < count; ++i) {
                        auto device = PluginDevice(data_id);
                        const double start = qz::bench::NowNs();
                        benchmark::DoNotOptimize(device->InitSetting(settings));
                        timed += qz::bench::NowNs() - start;
                    }
                    return timed;
                },
                units};
}

// The listing of the AI rules that InitSetting must print, "AI <id>" and a
// line per rule, each built in one string and handed to std::cout with one
// write and one flush, as every line of the plug-in is.
void WriteAiListing(unsigned data_id, const AiRules& rules) {
    std::string line;
    auto write = [&line] {
        line.push_back('\n');
        std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
        std::cout.flush();
    };
    line.assign("AI ").append(std::to_string(data_id));
    write();
    for (const auto& [data_name, rule] : rules) {
        line.assign("first:").append(data_name).append(" second:").append(rule.first);
        line.append(" name:").append(rule.second);
        write();
    }
}

// The required work of InitSetting with a rule file: read_ini, the file's
// rules stored as mode 1 keeps them in maps of the engine's declared types
// (each AI entry as its signal id and name, each ALARM entry as its alarm
// id), and the listing of the AI rules. Releasing the tree is timed, as in
// InitSetting; releasing the maps is not, as the device outlives the call.
Side IniReadAndStore(const std::string& path) {
    return Side{[path](int count) {
                    double timed = 0;
                    for (int i = 0; i < count; ++i) {
                        AiRules ai;
                        AlarmRules alarm;
                        const double start = qz::bench::NowNs();
                        {
                            boost::property_tree::ptree tree;
                            boost::property_tree::ini_parser::read_ini(path, tree);
                            for (const auto& [key, entry] : tree.get_child("AI")) {
                                const std::string& value = entry.data();
                                const std::size_t comma = value.find(',');
                                ai[key] = {value.substr(0, comma), value.substr(comma + 1)};
                            }
                            for (const auto& [key, entry] : tree.get_child("ALARM")) {
                                alarm[key] = entry.data().substr(0, entry.data().find(','));
                            }
                            WriteAiListing(kDataId, ai);
                        }
                        timed += qz::bench::NowNs() - start;
                        benchmark::DoNotOptimize(ai);
                        benchmark::DoNotOptimize(alarm);
                    }
                    return timed;
                },
                1};
}

// The floor of InitSetting: for INI its required work, for YAML the reader
// alone.
Side ReaderFloor(int format, const std::string& path) {
    if (format == kIni) return IniReadAndStore(path);
    return Timed([path] {
        YAML::Node document = YAML::LoadFile(path);
        benchmark::DoNotOptimize(document);
    });
}

void RegisterInitSetting() {
    for (int format : {kIni, kYaml}) {
        const std::string prefix = std::string("init_setting/") + kFormatNames[format];
        for (int rules : {1000, 10000}) {
            RegisterFigure(prefix + "/rules:" + std::to_string(rules), [format, rules] {
                TempWorkDir dir;
                const std::string path = WriteRuleFile(dir, format, rules, kDataId);
                return RunPaired(InitSetting(kDataId, 1), ReaderFloor(format, path), options);
            });
        }
        // Time per rule at 10,000 rules against that at 1,000.
        RegisterFigure(prefix + "/growth", [format] {
            TempWorkDir dir;
            WriteRuleFile(dir, format, 1000, 10);
            WriteRuleFile(dir, format, 10000, 11);
            return RunPaired(InitSetting(11, 10000), InitSetting(10, 1000), options);
        });
    }
}

// ---- 3. Mode 5: four bands of 1,000 signals ------------------------------------

constexpr int kSignals = 1000;
constexpr int kRules = 1000;

// An engine device in `mode` with its settings and, for modes 1 and 3, a
// threshold file; current values for data names 0..kSignals-1.
std::unique_ptr<BenchDevice> EngineDevice(const Json::Value& settings,
                                          const std::string& ini = std::string(),
                                          const Json::Value& host_config = Json::Value()) {
    TempWorkDir dir;
    if (!ini.empty()) dir.Write("ini/17.ini", ini);
    auto device = std::make_unique<BenchDevice>();
    device->Init(std::weak_ptr<VQTController>(), kDataId, host_config);
    device->InitSetting(settings);
    device->CurrentValues() = qz::bench::CurrentValues(kSignals);
    return device;
}

double BandEntries(BenchDevice& device) {
    std::size_t entries = 0;
    for (Band band : kBandsInOrder) entries += device.Bands(band).size();
    return static_cast<double>(entries);
}

// A round of the engine, per entry of its tables.
Side EngineRound(BenchDevice& device, double entries) {
    return Timed([&device] { device.RoundDone(); }, entries);
}

bool NextBandState(bool active, bool upper, float value, float threshold, float recovery) {
    if (!active) return upper ? value >= threshold : value <= threshold;
    return upper ? !(value <= recovery) : !(value >= recovery);
}

// Walks the four band tables in order and hands each entry whose signal has
// a numeric current value to `step`, with its new state already set.
template <typename Step>
void ForEachBandEntry(BenchDevice& device, Step step) {
    const Json::Value& values = device.CurrentValues();
    for (int b = 0; b < 4; ++b) {
        const bool upper = b < 2;
        for (auto& [name, entry] : device.Bands(kBandsInOrder[b])) {
            const Json::Value* current = values.find(name.data(), name.data() + name.size());
            if (current == nullptr || !current->isNumeric()) continue;
            const float value = current->asFloat();
            bool& active = std::get<kBandActive>(entry);
            active = NextBandState(active, upper, value, std::get<kBandThreshold>(entry),
                                   std::get<kBandRecovery>(entry));
            step(name, entry, upper, value);
        }
    }
}

// The bare walk: the lookup of the current value and the comparison.
Side BandWalk(BenchDevice& device) {
    return Timed(
        [&device] {
            ForEachBandEntry(device, [](const std::string&, auto& entry, bool, float) {
                benchmark::DoNotOptimize(std::get<kBandActive>(entry));
            });
        },
        BandEntries(device));
}

std::size_t NumberText(float value, char* out) {
    return static_cast<std::size_t>(
        std::to_chars(out, out + 32, static_cast<double>(value), std::chars_format::general, 9)
            .ptr -
        out);
}

// The steps a band entry needs: the walk, the text of the value (and of
// the threshold with the description while in alarm) and the host call.
Side BandRequiredSteps(BenchDevice& device) {
    return Timed(
        [&device] {
            VQTVDevice& host = device;
            ForEachBandEntry(device, [&host](const std::string& name, auto& entry, bool upper,
                                             float value) {
                const bool active = std::get<kBandActive>(entry);
                char buffer[32];
                const std::string value_text(buffer, NumberText(value, buffer));
                std::string description;
                if (active) {
                    const std::size_t length = NumberText(std::get<kBandThreshold>(entry), buffer);
                    description.reserve(48);
                    description.append("当前值").append(value_text);
                    description.append(upper ? "高于阈值:" : "低于阈值:").append(buffer, length);
                }
                host.CheckThresholdBool(std::get<kBandLevel>(entry), name,
                                        std::get<kBandAlarmId>(entry), value_text, description,
                                        active, 1);
            });
        },
        BandEntries(device));
}

// ---- 4. Mode 1 with 1,000 AI rules, mode 3 with 1,000 ALARM rules --------------

std::unique_ptr<BenchDevice> AiDevice() {
    return EngineDevice(qz::bench::ModeSettings(1), qz::bench::IniRules(kRules, 1));
}

// The lookup, the host's threshold check with a prebuilt check id, and the
// change-of-value lookup.
Side AiRequiredSteps(BenchDevice& device) {
    auto check_ids = std::make_shared<std::vector<std::string>>();
    for (const auto& [data_name, rule] : device.Ai()) check_ids->push_back(CheckIdOf(rule.first));
    return Timed(
        [&device, check_ids] {
            const Json::Value& values = device.CurrentValues();
            VQTVDevice& host = device;
            std::size_t i = 0;
            for (const auto& [data_name, rule] : device.Ai()) {
                const std::string& check_id = (*check_ids)[i++];
                const Json::Value* current =
                    values.find(data_name.data(), data_name.data() + data_name.size());
                if (current == nullptr || !current->isNumeric()) continue;
                host.CheckThreshold(check_id, rule.second, current->asFloat(), 1);
                benchmark::DoNotOptimize(device.Bao().find(rule.first));
                benchmark::DoNotOptimize(device.Bao().find(check_id));
            }
            device.RuleValues().clear();
        },
        static_cast<double>(device.Ai().size()));
}

std::unique_ptr<BenchDevice> AlarmDevice() {
    std::string ini = "[ALARM]\n";
    for (int i = 0; i < kRules; ++i) {
        ini += qz::bench::DataName(i) + "_up=" + qz::bench::AlarmId(i) + ",upper\n";
    }
    return EngineDevice(qz::bench::MobileSettings(kRules), ini, qz::bench::HostTables(kRules));
}

// The lookups, the rule's log line written in one write(2), the comparison,
// the description and the host's two-state check; the rule texts are split
// once beforehand.
Side AlarmRequiredSteps(BenchDevice& device) {
    struct Rule {
        std::string data_name;
        std::string alarm_id;
        std::string word;
    };
    auto rules = std::make_shared<std::vector<Rule>>();
    for (const auto& [key, rule] : device.Alarms()) {
        const std::size_t comma = rule.find(',');
        rules->push_back(
            {key.substr(0, key.find('_')), rule.substr(0, comma), rule.substr(comma + 1)});
    }
    return Timed(
        [&device, rules] {
            const Json::Value& values = device.CurrentValues();
            VQTVDevice& host = device;
            for (const Rule& rule : *rules) {
                const int level = device.AlarmLevels().find(rule.alarm_id)->second;
                const float threshold = device.AlarmThresholds().find(rule.alarm_id)->second;
                const Json::Value* current = values.find(
                    rule.data_name.data(), rule.data_name.data() + rule.data_name.size());
                const double value = current->asDouble();
                char number[32];
                const std::size_t number_length = static_cast<std::size_t>(
                    std::to_chars(number, number + 32, value).ptr - number);
                char line[256];
                std::size_t n = 0;
                auto put = [&](std::string_view text) {
                    std::memcpy(line + n, text.data(), text.size());
                    n += text.size();
                };
                put("dataName:");
                put(rule.data_name);
                put(" alarmId:");
                put(rule.alarm_id);
                put(" alarmComp:");
                put(rule.word);
                put(" level:");
                n = static_cast<std::size_t>(std::to_chars(line + n, line + 256, level).ptr - line);
                put(" realvalue:");
                put(std::string_view(number, number_length));
                put(" vs ");
                n = static_cast<std::size_t>(std::to_chars(line + n, line + 256,
                                                           static_cast<double>(threshold),
                                                           std::chars_format::general, 6)
                                                 .ptr -
                                             line);
                put("\n");
                benchmark::DoNotOptimize(write(STDOUT_FILENO, line, n));
                std::string description = device.AlarmDescriptions().find(rule.alarm_id)->second;
                description.append(number, number_length);
                const bool active = value > static_cast<double>(threshold);
                host.CheckThresholdBool(level, rule.alarm_id, rule.alarm_id,
                                        device.AlarmNames().find(rule.alarm_id)->second,
                                        description, active, 1);
            }
        },
        static_cast<double>(rules->size()));
}

void RegisterRuleRounds() {
    RegisterFigure("band_entry/required_steps", [] {
        auto ours = EngineDevice(qz::bench::BandSettings(kSignals));
        auto floor = EngineDevice(qz::bench::BandSettings(kSignals));
        return RunPaired(EngineRound(*ours, BandEntries(*ours)), BandRequiredSteps(*floor),
                         options);
    });
    RegisterFigure("band_entry/bare_walk", [] {
        auto ours = EngineDevice(qz::bench::BandSettings(kSignals));
        auto floor = EngineDevice(qz::bench::BandSettings(kSignals));
        return RunPaired(EngineRound(*ours, BandEntries(*ours)), BandWalk(*floor), options);
    });
    RegisterFigure("ai_rule/required_steps", [] {
        auto ours = AiDevice();
        auto floor = AiDevice();
        return RunPaired(EngineRound(*ours, static_cast<double>(ours->Ai().size())),
                         AiRequiredSteps(*floor), options);
    });
    RegisterFigure("alarm_rule/required_steps", [] {
        auto ours = AlarmDevice();
        auto floor = AlarmDevice();
        return RunPaired(EngineRound(*ours, static_cast<double>(ours->Alarms().size())),
                         AlarmRequiredSteps(*floor), options);
    });
}

// Empties the file on standard output between pairs once it passes 64 MB,
// so that it stays small while nearly every pair appends to a growing file
// as a controller's log does.
void BoundStdoutFile() {
    options.between_pairs = [] {
        struct stat file;
        if (fstat(STDOUT_FILENO, &file) == 0 && file.st_size > (off_t{64} << 20)) {
            benchmark::DoNotOptimize(ftruncate(STDOUT_FILENO, 0));
        }
    };
}

// Takes the flags "--name=value" of this program out of argv.
std::string TakeFlag(int& argc, char** argv, std::string_view name, std::string fallback) {
    const std::string prefix = "--" + std::string(name) + "=";
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).substr(0, prefix.size()) == prefix) {
            std::string value = argv[i] + prefix.size();
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            return value;
        }
    }
    return fallback;
}

}  // namespace

int main(int argc, char** argv) {
    options.seconds = std::atof(TakeFlag(argc, argv, "pair_seconds", "2").c_str());
    const std::string stdout_path = TakeFlag(argc, argv, "stdout", "");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (stdout_path.empty()) {
        qz::bench::RedirectStdoutToNull();
    } else {
        qz::bench::RedirectStdout(stdout_path);
        BoundStdoutFile();
    }
    benchmark::AddCustomContext("pinned_to_one_core", qz::bench::PinToCurrentCore() ? "yes" : "no");
    benchmark::AddCustomContext("stdout", stdout_path.empty() ? "/dev/null" : stdout_path);
    RegisterRounds();
    RegisterInitSetting();
    RegisterRuleRounds();
    benchmark::ConsoleReporter console;
    console.SetOutputStream(&std::cerr);
    console.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&console);
    benchmark::Shutdown();
    return 0;
}
