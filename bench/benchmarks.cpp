// Every figure beside its floor, timed in the same run. The plug-in's lines
// go to /dev/null through std::cout; the results go to standard error and,
// with --benchmark_out, to a file.

#include <unistd.h>

#include <charconv>
#include <cstring>
#include <iostream>
#include <memory>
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
#include "tests/support/cout_capture.h"
#include "tests/support/plugin_library.h"
#include "tests/support/work_dir.h"

namespace {

using qz::bench::BenchDevice;
using qz::test::PluginLibrary;
using qz::test::TempWorkDir;

constexpr unsigned kDataId = 17;

std::unique_ptr<VQTDIDevice> PluginDevice(const Json::Value& host_config = Json::Value()) {
    std::unique_ptr<VQTDIDevice> device = PluginLibrary::Get().CreateDevice();
    device->Init(std::weak_ptr<VQTController>(), kDataId, host_config);
    return device;
}

// ---- 1. One poll round of the plug-in --------------------------------------

void SetSupplyLevels() {
    qz::bench::SetDiLevel(1, 1);
    qz::bench::SetDiLevel(2, 0);
    qz::bench::SetDiLevel(3, 1);
}

void BM_Round(benchmark::State& state) {
    SetSupplyLevels();
    TempWorkDir dir;
    auto device = PluginDevice();
    device->InitSetting(qz::bench::ModeSettings(static_cast<int>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(device->process(0, false));
}
BENCHMARK(BM_Round)->ArgName("mode")->Arg(2)->Arg(1);

// The lines one round of a device in `mode` writes, each with its line end.
std::vector<std::string> RoundLines(int mode) {
    SetSupplyLevels();
    TempWorkDir dir;
    auto device = PluginDevice();
    device->InitSetting(qz::bench::ModeSettings(mode));
    qz::test::CoutCapture capture;
    device->process(0, false);
    std::vector<std::string> lines;
    for (const std::string& line : capture.Lines()) lines.push_back(line + "\n");
    return lines;
}

// The same bytes with the same number of write(2) calls, and the record.
void BM_RoundFloor(benchmark::State& state) {
    const std::vector<std::string> lines = RoundLines(static_cast<int>(state.range(0)));
    unsigned char source[14] = {17, 0, 0, 0, 1, 0, 1, 0xea, 7, 12, 21, 9, 30, 0};
    unsigned char record[14];
    for (auto _ : state) {
        for (const std::string& line : lines) {
            benchmark::DoNotOptimize(write(STDOUT_FILENO, line.data(), line.size()));
        }
        std::memcpy(record, source, sizeof record);
        benchmark::DoNotOptimize(record);
        benchmark::ClobberMemory();
    }
    state.counters["writes"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_RoundFloor)->ArgName("mode")->Arg(2)->Arg(1);

// The same lines handed to std::cout's buffer and flushed one by one: the
// least a line costs on the stream path the plug-in must keep.
void BM_RoundStreamFloor(benchmark::State& state) {
    const std::vector<std::string> lines = RoundLines(static_cast<int>(state.range(0)));
    std::streambuf* out = std::cout.rdbuf();
    unsigned char source[14] = {17, 0, 0, 0, 1, 0, 1, 0xea, 7, 12, 21, 9, 30, 0};
    unsigned char record[14];
    for (auto _ : state) {
        for (const std::string& line : lines) {
            out->sputn(line.data(), static_cast<std::streamsize>(line.size()));
            out->pubsync();
        }
        std::memcpy(record, source, sizeof record);
        benchmark::DoNotOptimize(record);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RoundStreamFloor)->ArgName("mode")->Arg(2)->Arg(1);

// ---- 2. InitSetting with a threshold file, mode 1 ----------------------------

enum Format { kIni = 0, kYaml = 1 };

std::string WriteRuleFile(const TempWorkDir& dir, int format, int rules) {
    const int ai = rules / 2;
    const int alarm = rules - ai;
    if (format == kIni) {
        dir.Write("ini/17.ini", qz::bench::IniRules(ai, alarm));
        return dir.Path() + "/ini/17.ini";
    }
    dir.Write("ini/17.yaml", qz::bench::YamlRules(ai, alarm));
    return dir.Path() + "/ini/17.yaml";
}

void BM_InitSetting(benchmark::State& state) {
    const int rules = static_cast<int>(state.range(1));
    TempWorkDir dir;
    WriteRuleFile(dir, static_cast<int>(state.range(0)), rules);
    const Json::Value settings = qz::bench::ModeSettings(1);
    for (auto _ : state) {
        state.PauseTiming();
        auto device = PluginDevice();
        state.ResumeTiming();
        benchmark::DoNotOptimize(device->InitSetting(settings));
        state.PauseTiming();
        device.reset();
        state.ResumeTiming();
    }
    state.counters["rules"] = rules;
}

void BM_ReaderAlone(benchmark::State& state) {
    const int format = static_cast<int>(state.range(0));
    const int rules = static_cast<int>(state.range(1));
    TempWorkDir dir;
    const std::string path = WriteRuleFile(dir, format, rules);
    for (auto _ : state) {
        if (format == kIni) {
            boost::property_tree::ptree tree;
            boost::property_tree::ini_parser::read_ini(path, tree);
            benchmark::DoNotOptimize(tree);
        } else {
            YAML::Node document = YAML::LoadFile(path);
            benchmark::DoNotOptimize(document);
        }
    }
    state.counters["rules"] = rules;
}

void RuleFileArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"yaml", "rules"});
    for (int format : {kIni, kYaml}) {
        for (int rules : {10, 1000, 10000}) b->Args({format, rules});
    }
    b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_InitSetting)->Apply(RuleFileArgs);
BENCHMARK(BM_ReaderAlone)->Apply(RuleFileArgs);

// ---- 3. Mode 5: four bands of 1,000 signals --------------------------------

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
    device->Values() = qz::bench::CurrentValues(kSignals);
    return device;
}

std::size_t BandEntries(BenchDevice& device) {
    std::size_t entries = 0;
    for (BandMap* band : device.Bands()) entries += band->size();
    return entries;
}

void BM_BandRound(benchmark::State& state) {
    auto device = EngineDevice(qz::bench::BandSettings(kSignals));
    for (auto _ : state) device->RoundDone();
    state.counters["entries"] = static_cast<double>(BandEntries(*device));
}
BENCHMARK(BM_BandRound)->Unit(benchmark::kMicrosecond);

bool NextBandState(bool active, bool upper, float value, float threshold, float recovery) {
    if (!active) return upper ? value >= threshold : value <= threshold;
    return upper ? !(value <= recovery) : !(value >= recovery);
}

// The bare walk: the lookup of the current value and the comparison.
void BM_BandWalk(benchmark::State& state) {
    auto device = EngineDevice(qz::bench::BandSettings(kSignals));
    const Json::Value& values = device->Values();
    for (auto _ : state) {
        for (int b = 0; b < 4; ++b) {
            const bool upper = b < 2;
            for (auto& [name, entry] : *device->Bands()[b]) {
                const Json::Value* current = values.find(name.data(), name.data() + name.size());
                if (current == nullptr || !current->isNumeric()) continue;
                bool& active = std::get<kBandActive>(entry);
                active =
                    NextBandState(active, upper, current->asFloat(),
                                  std::get<kBandThreshold>(entry), std::get<kBandRecovery>(entry));
                benchmark::DoNotOptimize(active);
            }
        }
    }
    state.counters["entries"] = static_cast<double>(BandEntries(*device));
}
BENCHMARK(BM_BandWalk)->Unit(benchmark::kMicrosecond);

std::size_t NumberText(float value, char* out) {
    return static_cast<std::size_t>(
        std::to_chars(out, out + 32, static_cast<double>(value), std::chars_format::general, 9)
            .ptr -
        out);
}

// The steps a band entry needs: the walk, the text of the value (and of
// the threshold with the description while in alarm) and the host call.
void BM_BandRequiredSteps(benchmark::State& state) {
    auto device = EngineDevice(qz::bench::BandSettings(kSignals));
    const Json::Value& values = device->Values();
    VQTVDevice& host = *device;
    for (auto _ : state) {
        for (int b = 0; b < 4; ++b) {
            const bool upper = b < 2;
            for (auto& [name, entry] : *device->Bands()[b]) {
                const Json::Value* current = values.find(name.data(), name.data() + name.size());
                if (current == nullptr || !current->isNumeric()) continue;
                const float value = current->asFloat();
                const float threshold = std::get<kBandThreshold>(entry);
                bool& active = std::get<kBandActive>(entry);
                active =
                    NextBandState(active, upper, value, threshold, std::get<kBandRecovery>(entry));
                char buffer[32];
                const std::string value_text(buffer, NumberText(value, buffer));
                std::string description;
                if (active) {
                    const std::size_t length = NumberText(threshold, buffer);
                    description.reserve(48);
                    description.append("当前值").append(value_text);
                    description.append(upper ? "高于阈值:" : "低于阈值:").append(buffer, length);
                }
                host.CheckThresholdBool(std::get<kBandLevel>(entry), name,
                                        std::get<kBandAlarmId>(entry), value_text, description,
                                        active, 1);
            }
        }
    }
    state.counters["entries"] = static_cast<double>(BandEntries(*device));
}
BENCHMARK(BM_BandRequiredSteps)->Unit(benchmark::kMicrosecond);

// ---- 4. Mode 1 with 1,000 AI rules, mode 3 with 1,000 ALARM rules ----------

void BM_AiRound(benchmark::State& state) {
    auto device = EngineDevice(qz::bench::ModeSettings(1), qz::bench::IniRules(kRules, 1));
    for (auto _ : state) device->RoundDone();
    state.counters["entries"] = static_cast<double>(device->Ai().size());
}
BENCHMARK(BM_AiRound)->Unit(benchmark::kMicrosecond);

// The lookup, the host's threshold check with a prebuilt check id, and the
// change-of-value lookup.
void BM_AiRequiredSteps(benchmark::State& state) {
    auto device = EngineDevice(qz::bench::ModeSettings(1), qz::bench::IniRules(kRules, 1));
    std::vector<std::string> check_ids;
    for (const auto& [data_name, rule] : device->Ai()) check_ids.push_back(CheckIdOf(rule.first));
    const Json::Value& values = device->Values();
    VQTVDevice& host = *device;
    for (auto _ : state) {
        std::size_t i = 0;
        for (const auto& [data_name, rule] : device->Ai()) {
            const std::string& check_id = check_ids[i++];
            const Json::Value* current =
                values.find(data_name.data(), data_name.data() + data_name.size());
            if (current == nullptr || !current->isNumeric()) continue;
            host.CheckThreshold(check_id, rule.second, current->asFloat(), 1);
            benchmark::DoNotOptimize(device->Bao().find(rule.first));
            benchmark::DoNotOptimize(device->Bao().find(check_id));
        }
        device->Queued().clear();
    }
    state.counters["entries"] = static_cast<double>(device->Ai().size());
}
BENCHMARK(BM_AiRequiredSteps)->Unit(benchmark::kMicrosecond);

std::unique_ptr<BenchDevice> AlarmDevice() {
    std::string ini = "[ALARM]\n";
    for (int i = 0; i < kRules; ++i) {
        ini += qz::bench::DataName(i) + "_up=" + qz::bench::AlarmId(i) + ",upper\n";
    }
    return EngineDevice(qz::bench::MobileSettings(kRules), ini, qz::bench::HostTables(kRules));
}

void BM_AlarmRound(benchmark::State& state) {
    auto device = AlarmDevice();
    for (auto _ : state) device->RoundDone();
    state.counters["entries"] = static_cast<double>(device->Alarms().size());
}
BENCHMARK(BM_AlarmRound)->Unit(benchmark::kMicrosecond);

// The lookups, the rule's log line written in one write(2), the comparison,
// the description and the host's two-state check; the rule texts are split
// once beforehand.
void BM_AlarmRequiredSteps(benchmark::State& state) {
    auto device = AlarmDevice();
    struct Rule {
        std::string data_name;
        std::string alarm_id;
        std::string word;
    };
    std::vector<Rule> rules;
    for (const auto& [key, rule] : device->Alarms()) {
        const std::size_t comma = rule.find(',');
        rules.push_back(
            {key.substr(0, key.find('_')), rule.substr(0, comma), rule.substr(comma + 1)});
    }
    const Json::Value& values = device->Values();
    VQTVDevice& host = *device;
    for (auto _ : state) {
        for (const Rule& rule : rules) {
            const int level = device->Levels().find(rule.alarm_id)->second;
            const float threshold = device->Thresholds().find(rule.alarm_id)->second;
            const Json::Value* current =
                values.find(rule.data_name.data(), rule.data_name.data() + rule.data_name.size());
            const double value = current->asDouble();
            char number[32];
            const std::size_t number_length =
                static_cast<std::size_t>(std::to_chars(number, number + 32, value).ptr - number);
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
            std::string description = device->Descriptions().find(rule.alarm_id)->second;
            description.append(number, number_length);
            const bool active = value > static_cast<double>(threshold);
            host.CheckThresholdBool(level, rule.alarm_id, rule.alarm_id,
                                    device->Names().find(rule.alarm_id)->second, description,
                                    active, 1);
        }
    }
    state.counters["entries"] = static_cast<double>(rules.size());
}
BENCHMARK(BM_AlarmRequiredSteps)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qz::bench::RedirectStdoutToNull();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::ConsoleReporter console;
    console.SetOutputStream(&std::cerr);
    console.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&console);
    benchmark::Shutdown();
    return 0;
}
