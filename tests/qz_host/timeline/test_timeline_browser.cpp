// A timeline picture as a browser draws it: headless Chromium takes a
// screenshot, whose pixels show each alarm bar where its rounds are, and
// measures every text of a picture, no two of which may overlap.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/qz_host/host_process.h"
#include "tests/qz_host/timeline/png_image.h"
#include "tests/qz_host/timeline/svg_document.h"
#include "tests/qz_host/timeline/timeline_fixture.h"
#include "tests/support/work_dir.h"

namespace {

using qz::test::PngImage;
using qz::test::Rgb;
using qz::test::XmlElement;

// chromium along PATH (scripts/install-deps.sh installs Debian's);
// QZ_TEST_BROWSER names another.
std::string Browser() {
    const char* named = std::getenv("QZ_TEST_BROWSER");
    return qz::test::FindProgram(named != nullptr ? named : "chromium");
}

constexpr Rgb kAlarmBar{0xd6, 0x27, 0x28};
constexpr Rgb kAbsorbedMark{0x7b, 0x3f, 0xa0};

bool Near(Rgb seen, Rgb wanted) {
    return std::abs(seen.red - wanted.red) + std::abs(seen.green - wanted.green) +
               std::abs(seen.blue - wanted.blue) <
           40;
}

std::string Shown(Rgb colour) {
    std::ostringstream text;
    text << "rgb(" << int{colour.red} << ',' << int{colour.green} << ',' << int{colour.blue} << ')';
    return text.str();
}

double Number(const XmlElement& element, const char* attribute) {
    return std::atof(element.Attribute(attribute).c_str());
}

class TimelineInBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        browser_ = Browser();
        if (browser_.empty()) {
            GTEST_SKIP() << "chromium is not installed, so no browser draws the timeline "
                            "(scripts/install-deps.sh installs Debian's chromium)";
        }
    }

    // Draws `svg` in a new, empty profile and keeps the screenshot as `png`
    // in the test's working directory, for a person to look at.
    PngImage Screenshot(const std::string& svg, const XmlElement& picture, const std::string& png) {
        const std::string profile = dir_.Path() + "/profile-" + png;
        dir_.MakeDir("profile-" + png);
        const std::string log = dir_.Path() + "/" + png + ".log";
        const std::string screenshot = (kept_ / png).string();
        std::remove(screenshot.c_str());
        std::string command = "'" + browser_ +
                              "' --headless --disable-gpu --disable-quic --no-first-run "
                              "--disable-background-networking --disable-component-update "
                              "--disable-sync --hide-scrollbars --force-device-scale-factor=1 "
                              "--user-data-dir='" +
                              profile + "'";
        // Chromium's sandbox refuses to run as root.
        if (geteuid() == 0) command += " --no-sandbox";
        command += " --window-size=" + picture.Attribute("width") + "," +
                   picture.Attribute("height") + " --screenshot='" + screenshot + "' 'file://" +
                   svg + "' > '" + log + "' 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_EQ(status, 0) << command << "\n" << qz::test::ReadFileBytes(log);
        return PngImage(screenshot);
    }

    // Every text of the picture as the browser lays it out (its bounding
    // box on the page), and each pair whose boxes intersect: the picture
    // is put inline into a page whose script measures it, and the page as
    // the script left it is read back.
    struct Measured {
        std::size_t texts = 0;
        std::vector<std::string> overlaps;
    };
    Measured MeasureTexts(const std::string& svg, const std::string& name) {
        std::string picture = qz::test::ReadFileBytes(svg);
        picture.erase(0, picture.find("<svg"));
        const std::string page = dir_.Path() + "/" + name + ".html";
        std::ofstream(page) << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
                               "<body style=\"margin:0\">"
                            << picture << R"(<pre id="measured"></pre><script>
const texts = [...document.querySelectorAll('svg text')];
const boxes = texts.map(t => t.getBoundingClientRect());
const lines = ['texts ' + texts.length];
for (let i = 0; i < boxes.length; ++i) {
  for (let j = i + 1; j < boxes.length; ++j) {
    const a = boxes[i], b = boxes[j];
    if (a.width > 0 && b.width > 0 && a.left < b.right && b.left < a.right &&
        a.top < b.bottom && b.top < a.bottom) {
      lines.push('overlap "' + texts[i].firstChild.textContent + '" and "' +
                 texts[j].firstChild.textContent + '"');
    }
  }
}
document.getElementById('measured').textContent = '\n' + lines.join('\n') + '\nmeasured\n';
</script></body></html>)";
        const std::string dom = dir_.Path() + "/" + name + ".dom";
        const std::string log = dir_.Path() + "/" + name + ".log";
        dir_.MakeDir("profile-" + name);
        std::string command = "'" + browser_ +
                              "' --headless --disable-gpu --disable-quic --no-first-run "
                              "--disable-background-networking --disable-component-update "
                              "--disable-sync --user-data-dir='" +
                              dir_.Path() + "/profile-" + name + "'";
        if (geteuid() == 0) command += " --no-sandbox";
        command += " --dump-dom 'file://" + page + "' > '" + dom + "' 2> '" + log + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command << "\n"
                                                   << qz::test::ReadFileBytes(log);
        Measured measured;
        std::istringstream lines(qz::test::ReadFileBytes(dom));
        bool ended = false;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("texts ", 0) == 0) measured.texts = std::stoul(line.substr(6));
            if (line.rfind("overlap ", 0) == 0) measured.overlaps.push_back(line);
            if (line == "measured") ended = true;
        }
        EXPECT_TRUE(ended) << "the page's script did not finish: " << qz::test::ReadFileBytes(log);
        return measured;
    }

    // Not one colour: the screenshot holds the picture's many colours and
    // much that is not its white ground.
    static void ExpectDrawn(const PngImage& image, double least_ink = 0.05) {
        unsigned long inked = 0;
        for (unsigned y = 0; y < image.height(); ++y) {
            for (unsigned x = 0; x < image.width(); ++x) {
                const Rgb pixel = image.At(x, y);
                if (pixel.red < 240 || pixel.green < 240 || pixel.blue < 240) ++inked;
            }
        }
        const unsigned long all = static_cast<unsigned long>(image.width()) * image.height();
        EXPECT_GT(static_cast<double>(inked), least_ink * static_cast<double>(all))
            << "nearly blank: " << inked << " of " << all << " pixels";
        EXPECT_LT(inked, all / 2) << "nearly all ink: " << inked << " of " << all << " pixels";
    }

    // The test's own working directory, before dir_ becomes the working one.
    std::filesystem::path kept_ = std::filesystem::current_path();
    qz::test::TempWorkDir dir_{"qz-timeline-browser"};
    std::string browser_;
};

// The bundled example raises the mains and the generator alarm in round 3
// and clears them in round 6: red in the middle of rounds 3 to 5, and not
// in rounds 2 and 6, at the height of each bar.
TEST_F(TimelineInBrowser, AlarmBarsAreRedWhereTheirRoundsAre) {
    const std::string svg = dir_.Path() + "/example.svg";
    const qz::test::HostRun run =
        qz::test::RunHost({"--example", "--quiet-plugin", "--period", "0", "--timeline", svg});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    const auto picture = qz::test::ParseXml(qz::test::ReadFileBytes(svg));
    const PngImage image = Screenshot(svg, *picture, "timeline-bundled-example.png");
    ASSERT_EQ(image.width(), static_cast<unsigned>(Number(*picture, "width")));
    ASSERT_GE(image.height(), static_cast<unsigned>(Number(*picture, "height")));
    ExpectDrawn(image);

    const auto bars = picture->WithClass("alarm-bar");
    ASSERT_EQ(bars.size(), 2u);
    for (const XmlElement* bar : bars) {
        SCOPED_TRACE(bar->Attribute("data-lane"));
        const XmlElement& rect = *bar->children.at(0);
        const auto y = static_cast<unsigned>(Number(rect, "y") + Number(rect, "height") / 2);
        const auto pixel_of_round = [&](int round) {
            return image.At(static_cast<unsigned>(qz::test::RoundX(*picture, round + 0.5)), y);
        };
        for (int round = 3; round <= 5; ++round) {
            EXPECT_TRUE(Near(pixel_of_round(round), kAlarmBar))
                << "round " << round << ": " << Shown(pixel_of_round(round));
        }
        for (const int round : {2, 6}) {
            EXPECT_FALSE(Near(pixel_of_round(round), kAlarmBar)) << "round " << round;
        }
    }
}

// The README's picture: drawn, with no alarm bar and the absorbed blink's
// mark in round 4.
TEST_F(TimelineInBrowser, ReadmePictureShowsTheAbsorbedBlink) {
    const std::string svg = QZ_DOCS_IMAGE_DIR "/transfer_switch.svg";
    const auto picture = qz::test::ParseXml(qz::test::ReadFileBytes(svg));
    const PngImage image = Screenshot(svg, *picture, "timeline-transfer-switch.png");
    ExpectDrawn(image);
    EXPECT_TRUE(picture->WithClass("alarm-bar").empty());
    const auto marks = picture->WithClass("absorbed");
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0]->Attribute("data-round"), "4");
    // The diamond's path starts at its top corner: "M<x>,<y>l...".
    const std::string d = marks[0]->children.at(0)->Attribute("d");
    const double x = std::atof(d.c_str() + 1);
    const double top = std::atof(d.c_str() + d.find(',') + 1);
    EXPECT_NEAR(x, qz::test::RoundX(*picture, 4.5), 0.5);
    const Rgb centre = image.At(static_cast<unsigned>(x), static_cast<unsigned>(top + 6));
    EXPECT_TRUE(Near(centre, kAbsorbedMark)) << Shown(centre);
}

// A crowded run polled every 0.3 s with delays on every input: blinks the
// delays absorb round after round, alarms that a delay raises, and in the
// host lane the cache, a call that threw and the run that failed with it.
// No two of the picture's texts overlap as the browser draws them.
TEST_F(TimelineInBrowser, LabelsOfACrowdedRunNeverOverlap) {
    dir_.Write("crowded.json", R"([{"dataId": 17, "settings": {"appSetting": {"b_mode": 1,
  "di1_mode": 0, "di1_alarm_delay": 2, "di1_clear_delay": 1,
  "di2_mode": 0, "di2_alarm_delay": 1, "di2_clear_delay": 1,
  "di3_mode": 0, "di3_alarm_delay": 1}}}])");
    dir_.Write("crowded.txt",
               "1: 1=1 2=1 3=1\n3: 1=0 2=0\n4: 1=1 2=1\n5: 1=0 3=0\n6: 1=1 3=1\n"
               "8: 1=0 2=0 3=0\n10: 1=1 2=1 3=1\n11: 1=0\n12: 1=1 2=0\n13: 2=1 3=0\n"
               "14: 3=1\n16: 1=0 2=0\n22:\n");
    const std::string svg = dir_.Path() + "/crowded.svg";
    const qz::test::HostRun run = qz::test::RunHost(
        {dir_.Path() + "/crowded.json", "--scenario", dir_.Path() + "/crowded.txt", "--period",
         "0.3", "--cache", dir_.Path() + "/pdu.cache", "--fault", "SaveDeviceHistory:19",
         "--timeline", svg});
    ASSERT_EQ(run.exit_code, 1) << run.errors;
    const auto picture = qz::test::ParseXml(qz::test::ReadFileBytes(svg));
    ASSERT_GE(picture->WithClass("absorbed").size(), 6u);
    ASSERT_EQ(picture->WithClass("run-failed").size(), 1u);
    ASSERT_EQ(picture->WithClass("cache").size(), 1u);
    ExpectDrawn(Screenshot(svg, *picture, "timeline-crowded.png"));
    const Measured measured = MeasureTexts(svg, "crowded");
    EXPECT_GE(measured.texts, picture->WithClass("label").size() + 40);
    EXPECT_TRUE(measured.overlaps.empty())
        << measured.overlaps.size() << " pairs, the first " << measured.overlaps.front();
}

// Marks closer than their words: six absorbed blinks in six rounds on one
// input and three marks in three rounds of the host lane, in a short run
// and in one whose rounds are two pixels wide. Words that fit nowhere whole
// are shortened or left to a numbered note below the device, never drawn
// over each other.
TEST_F(TimelineInBrowser, LabelsOfMarksInNeighbouringRoundsNeverOverlap) {
    struct Case {
        const char* name;
        unsigned quiet_rounds;  // before the blinks
        bool notes;             // some words are left to notes
    };
    for (const Case& c : {Case{"near", 0, false}, Case{"dense", 440, true}}) {
        SCOPED_TRACE(c.name);
        qz::test::EventLines run(R"({"appSetting":{"b_mode":1,"di1_alarm_delay":5}})", "0.3");
        for (unsigned i = 0; i < c.quiet_rounds; ++i) run.Round(1);
        run.Line(R"({"dataId":17,"event":"cache","file":"/c","length":14,"message":"m","round":)" +
                 std::to_string(c.quiet_rounds) + R"(,"status":"missing"})");
        // The contact drops, is back in the next round, drops again...:
        // each change absorbed in the round after it.
        run.Round(1).Round(0);
        for (int i = 1; i <= 6; ++i) {
            run.Round(i % 2).DelayLine(
                i % 2 ? AlarmDelay::Event::kAlarmAbsorbed : AlarmDelay::Event::kRecoveryAbsorbed,
                "0.0", 5);
        }
        const std::string last = std::to_string(c.quiet_rounds + 9);
        run.Round(1)
            .Line(R"({"args":["17","h"],"dataId":17,"event":"call","fault":true,)"
                  R"("op":"SaveDeviceHistory","round":)" +
                  last + "}")
            .Line(
                R"({"error":"device 17: round )" + last +
                R"( failed: injected fault in SaveDeviceHistory","event":"stop","reason":"failed","rounds":)" +
                std::to_string(c.quiet_rounds + 8) + "}");
        const std::string events = dir_.Path() + "/" + c.name + ".jsonl";
        dir_.Write(std::string(c.name) + ".jsonl", run.Text());
        const std::string svg = dir_.Path() + "/" + c.name + ".svg";
        const qz::test::HostRun drawing = qz::test::RunHost({"timeline", "--out", svg, events});
        ASSERT_EQ(drawing.exit_code, 0) << drawing.errors;
        const auto picture = qz::test::ParseXml(qz::test::ReadFileBytes(svg));
        ASSERT_EQ(picture->WithClass("absorbed").size(), 6u);
        ASSERT_EQ(picture->Attribute("data-rounds-per-column"), "1");
        EXPECT_EQ(!picture->WithClass("note").empty(), c.notes);
        for (const qz::test::XmlElement* note : picture->WithClass("note")) {
            EXPECT_EQ(note->text.rfind("[", 0), 0u) << note->text;
            EXPECT_NE(note->text.find("] round "), std::string::npos) << note->text;
        }
        const Measured measured = MeasureTexts(svg, c.name);
        EXPECT_GE(measured.texts, 40u);
        EXPECT_TRUE(measured.overlaps.empty())
            << measured.overlaps.size() << " pairs, the first " << measured.overlaps.front();
    }
}

// 1,000 devices: the picture is the summary, a page high, which names the
// devices by their alarms and says how to draw one.
TEST_F(TimelineInBrowser, AThousandDevicesAreASummary) {
    std::string config = "[";
    for (int id = 1; id <= 1000; ++id) {
        // Every 50th device reads its mains on DI 4, which fails later.
        config +=
            std::string(id == 1 ? "" : ",") + R"({"dataId":)" + std::to_string(id) +
            R"(,"settings":{"appSetting":{"b_mode":1,"di1_mode":0,"di2_mode":0,"di3_mode":0)" +
            (id % 50 == 0 ? R"(,"di1":4)" : "") + "}}}";
    }
    dir_.Write("many.json", config + "]");
    dir_.Write("many.txt", "1: 1=1 2=1 3=1 4=1\n3: 1=0 2=0\n6: 1=1 2=1\n8: 4=0\n9:\n");
    const std::string svg = dir_.Path() + "/many.svg";
    const qz::test::HostRun run =
        qz::test::RunHost({dir_.Path() + "/many.json", "--scenario", dir_.Path() + "/many.txt",
                           "--period", "0", "--quiet-plugin", "--timeline", svg});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    const auto picture = qz::test::ParseXml(qz::test::ReadFileBytes(svg));
    EXPECT_LT(Number(*picture, "height"), 1000);
    EXPECT_TRUE(picture->WithClass("alarm-bar").empty());
    const std::string text = picture->AllText();
    EXPECT_NE(text.find("1000 devices"), std::string::npos) << text;
    EXPECT_NE(text.find("draw one with qz-host timeline --device ID"), std::string::npos) << text;
    EXPECT_NE(text.find("(20 devices):2 alarms: 40F4F0201001 raised 3, cleared 6; 40F4F0101001 "
                        "raised 8, still raised"),
              std::string::npos)
        << text;
    ExpectDrawn(Screenshot(svg, *picture, "timeline-1000-devices.png"), 0.01);
    const Measured measured = MeasureTexts(svg, "many");
    EXPECT_GE(measured.texts, 10u);
    EXPECT_TRUE(measured.overlaps.empty())
        << measured.overlaps.size() << " pairs, the first " << measured.overlaps.front();
}

}  // namespace
