#pragma once
// Images as JPEG through libjpeg: a 24-bit baseline JPEG encoded at a given quality with
// the other settings at their defaults, and a JPEG decoded to 24-bit pixels.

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

// libjpeg's default quality, what an encoder "with its default settings" writes.
constexpr int kDefaultJpegQuality = 75;

// The largest image DecodeJpeg accepts, in pixels (and per side): anything larger is
// refused before its pixels are allocated.
constexpr int64_t kMaxJpegPixels = 64LL * 1024 * 1024;
constexpr int kMaxJpegSide = 32768;

// What the header of a decoded JPEG says beside its pixels.
struct JpegFacts {
  int components = 0;          // colour components of the file (1 grey, 3 colour)
  bool progressive = false;
};

// Decodes a JPEG to three bytes per pixel, grey images included. False, with `image`
// emptied, for data that is not a whole JPEG: another format, damaged or cut data
// (libjpeg's warnings count as failures, so a cut file is not passed off as grey), or an
// image larger than the limits above.
bool DecodeJpeg(const std::vector<uint8_t>& bytes, RgbImage& image, JpegFacts* facts = nullptr);

}  // namespace platform
