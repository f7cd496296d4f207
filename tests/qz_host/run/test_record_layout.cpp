// qz-host decodes the record layout of its own build of the driver: a
// plug-in whose record has another length is said to, once per device, and
// its records are shown as bytes.

#include <gtest/gtest.h>

#include <string>

#include "drivers/qz_ac_pdu/qz_ac_pdu_data.h"
#include "tests/qz_host/host_process.h"
#include "tests/support/work_dir.h"

namespace {

using qz::test::HostRun;
using qz::test::RunHost;

// The lines of the run's standard output that start with `start`.
std::size_t LinesStarting(const HostRun& run, const std::string& start) {
    std::size_t count = 0;
    for (const std::string& line : run.lines) count += line.rfind(start, 0) == 0;
    return count;
}

TEST(RecordLayout, ARecordOfAnotherLengthIsSaidOnceAndShownAsBytes) {
    qz::test::TempWorkDir dir;
    dir.Write("devices.json", R"([{"dataId": 17}])");
    const std::string layout = std::to_string(sizeof(QZ_AC_PDU_Data_t));
    const std::string shorter = std::to_string(sizeof(QZ_AC_PDU_Data_t) - 1);
    const HostRun run = RunHost({"--plugin", QZ_SHORT_RECORD_PLUGIN, dir.Path() + "/devices.json",
                                 "--period", "0", "--rounds", "2"});
    const std::string lines = ::testing::PrintToString(run.lines);
    EXPECT_EQ(run.exit_code, 0) << lines << run.errors;
    const std::string note = "qz-host: note: the device published a record of " + shorter +
                             " bytes, but this qz-host decodes the " + layout +
                             "-byte record of its own build of the driver: its records are "
                             "shown as bytes";
    EXPECT_EQ(LinesStarting(run, note), 1u) << lines;
    EXPECT_EQ(LinesStarting(run, "17 published  " + shorter + " bytes: 11 00 "), 2u) << lines;
}

// The driver's own records say nothing of their length.
TEST(RecordLayout, TheDriversRecordsGiveNoNote) {
    qz::test::TempWorkDir dir;
    dir.Write("devices.json", R"([{"dataId": 17}])");
    const HostRun run =
        RunHost({dir.Path() + "/devices.json", "--period", "0", "--rounds", "2", "--quiet-plugin"});
    const std::string lines = ::testing::PrintToString(run.lines);
    EXPECT_EQ(run.exit_code, 0) << lines << run.errors;
    EXPECT_EQ(LinesStarting(run, "qz-host: note: the device published a record"), 0u) << lines;
    EXPECT_EQ(LinesStarting(run, "17 published  data id 17  value1 "), 2u) << lines;
}

}  // namespace
