#pragma once
// Test helper: a JPEG decoded with libjpeg, with what its header says about it.

#include <csetjmp>
#include <cstdint>
#include <string>
#include <vector>

// jpeglib.h needs FILE declared before it.
#include <cstdio>
#include <jpeglib.h>

namespace platform::testing {

struct Decoded {
  int width = 0;
  int height = 0;
  int components = 0;
  bool progressive = true;
  bool baselineFrame = false;  // a start-of-frame marker for baseline DCT (SOF0)
  std::vector<uint8_t> pixels;
};

struct JumpingErrors : jpeg_error_mgr {
  std::jmp_buf start;
};

inline void JumpBack(j_common_ptr info) { std::longjmp(static_cast<JumpingErrors*>(info->err)->start, 1); }

inline bool Decode(const std::vector<uint8_t>& bytes, Decoded& out) {
  jpeg_decompress_struct info{};
  JumpingErrors errors;
  info.err = jpeg_std_error(&errors);
  errors.error_exit = JumpBack;
  if (setjmp(errors.start)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  out.progressive = info.progressive_mode;
  jpeg_start_decompress(&info);
  out.width = static_cast<int>(info.output_width);
  out.height = static_cast<int>(info.output_height);
  out.components = info.output_components;
  out.pixels.resize(static_cast<size_t>(out.width) * out.height * out.components);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.pixels.data() + static_cast<size_t>(info.output_scanline) * out.width * out.components;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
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
