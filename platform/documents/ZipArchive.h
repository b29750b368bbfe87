#pragma once
// Zip packages of outside documents (.xlsx, .docx): reading the parts of one and
// writing a new one. A package from elsewhere is untrusted: a part is read only up
// to a size limit, so a small file cannot unpack into an unbounded one.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct zip;

namespace platform {

class ZipReader {
 public:
  // Opens the package at `winPath`; see IsOpen.
  explicit ZipReader(const std::string& winPath);
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  bool IsOpen() const { return archive_ != nullptr; }
  // The bytes of part `name`; nothing when the package has no such part, the part is
  // larger than `limit` or cannot be unpacked.
  std::optional<std::string> Part(const std::string& name, size_t limit = kPartLimit) const;

  static constexpr size_t kPartLimit = size_t{256} << 20;

 private:
  zip* archive_ = nullptr;
};

// Writes a package of `parts` (name, bytes) at `winPath`, written aside and renamed
// over an old file. False, with a reason in `error`, when it could not.
bool WriteZip(const std::string& winPath, const std::vector<std::pair<std::string, std::string>>& parts,
              std::string* error = nullptr);

}  // namespace platform
