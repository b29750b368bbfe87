#pragma once
// Test helper: a JPEG decoded by the platform's decoder, with what its header says and
// whether it carries a baseline start-of-frame marker.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/documents/JpegFile.h"

namespace platform::testing {

struct Decoded {
  int width = 0;
  int height = 0;
  int components = 0;
  bool progressive = true;
  bool baselineFrame = false;  // a start-of-frame marker for baseline DCT (SOF0)
  std::vector<uint8_t> pixels;  // three bytes per pixel
};

inline bool Decode(const std::vector<uint8_t>& bytes, Decoded& out) {
  RgbImage image;
  JpegFacts facts;
  if (!DecodeJpeg(bytes, image, &facts)) return false;
  out.width = image.width;
  out.height = image.height;
  out.components = facts.components;
  out.progressive = facts.progressive;
  out.pixels = std::move(image.pixels);
  for (size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) out.baselineFrame = true;
  return true;
}

inline bool Decode(const std::string& bytes, Decoded& out) {
  return Decode(std::vector<uint8_t>(bytes.begin(), bytes.end()), out);
}

// The red byte of a decoded pixel.
inline uint8_t Red(const Decoded& d, int x, int y) { return d.pixels[(static_cast<size_t>(y) * d.width + x) * 3]; }

}  // namespace platform::testing
