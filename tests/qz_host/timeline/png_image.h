#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qz::test {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// A PNG file read as 8-bit RGB; throws std::runtime_error when it cannot be.
class PngImage {
public:
    explicit PngImage(const std::string& path);

    unsigned width() const { return width_; }
    unsigned height() const { return height_; }
    Rgb At(unsigned x, unsigned y) const;

private:
    unsigned width_ = 0;
    unsigned height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace qz::test
