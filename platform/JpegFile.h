#pragma once
// Page images as JPEG: a 24-bit baseline JPEG encoded by libjpeg at a given quality
// with its other settings at their defaults.

#include <cstdint>
#include <vector>

namespace platform {

// An image of `width` × `height` pixels, three bytes (red, green, blue) per pixel,
// row by row from the top.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

// The image encoded as a baseline JPEG; empty when it has no pixels or the sizes do
// not match.
std::vector<uint8_t> EncodeJpeg(const RgbImage& image, int quality);

}  // namespace platform
