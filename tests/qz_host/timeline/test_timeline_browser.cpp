// A timeline picture as a browser draws it: headless Chromium takes a
// screenshot, whose pixels show each alarm bar where its rounds are.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

    // Not one colour: the screenshot holds the picture's many colours and
    // much that is not its white ground.
    static void ExpectDrawn(const PngImage& image) {
        unsigned long inked = 0;
        for (unsigned y = 0; y < image.height(); ++y) {
            for (unsigned x = 0; x < image.width(); ++x) {
                const Rgb pixel = image.At(x, y);
                if (pixel.red < 240 || pixel.green < 240 || pixel.blue < 240) ++inked;
            }
        }
        const unsigned long all = static_cast<unsigned long>(image.width()) * image.height();
        EXPECT_GT(inked, all / 20) << "nearly blank: " << inked << " of " << all << " pixels";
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

}  // namespace
