/*
 * Decodes a PNG file into one packed array of RGB bytes with libpng's simplified API, from which
 * At picks single pixels.
 */
#include "tests/qz_host/timeline/png_image.h"

#include <png.h>

#include <stdexcept>

namespace qz::test {

PngImage::PngImage(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        throw std::runtime_error("cannot read " + path + ": " + image.message);
    }
    // Set between the two reads: PNG_IMAGE_SIZE depends on it, and the second read converts to it.
    image.format = PNG_FORMAT_RGB;
    pixels_.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels_.data(), 0, nullptr) == 0) {
        const std::string message = image.message;
        png_image_free(&image);
        throw std::runtime_error("cannot decode " + path + ": " + message);
    }
    width_ = image.width;
    height_ = image.height;
}

Rgb PngImage::At(unsigned x, unsigned y) const {
    if (x >= width_ || y >= height_) throw std::out_of_range("pixel outside the image");
    // Rows have no padding: at width 4, pixel (1, 2) starts at (2 * 4 + 1) * 3 = 27.
    const std::size_t at = (static_cast<std::size_t>(y) * width_ + x) * 3;
    return {pixels_[at], pixels_[at + 1], pixels_[at + 2]};
}

}  // namespace qz::test
