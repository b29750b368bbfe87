/*
 * Lets a writer that needs a file name fill a temporary file, then reads the result back into
 * memory. WriteThroughTempFile builds on WriteToBytes and touches the target only after the whole
 * content has been read. Steps that fail here fill the optional error text; a writer that returns
 * false adds none.
 */
#include "platform/files/SideFile.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/files/WholeFile.h"

namespace platform {
namespace {

std::string TempFolder() {
  const char* folder = ::getenv("TMPDIR");
  // An empty TMPDIR counts as unset, since the name built from it would otherwise lie in the root
  // folder.
  return folder && *folder ? folder : "/tmp";
}

// The temporary file is read by its Linux name: it has no Windows-form twin.
bool ReadTempFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

bool WriteToBytes(const std::function<bool(const std::string& tempPath)>& write, std::string& bytes,
                  std::string* error) {
  // mkstemp overwrites the six X in place, so the string must be modifiable and holds the real
  // name afterwards.
  std::string path = TempFolder() + "/suite-write-XXXXXX";
  const int fd = ::mkstemp(path.data());
  if (fd < 0) {
    SetError(error, std::string("cannot create a temporary file: ") + std::strerror(errno));
    return false;
  }
  ::close(fd);
  bool written = write(path);
  if (written && !ReadTempFile(path, bytes)) {
    SetError(error, std::string("cannot read the temporary file: ") + std::strerror(errno));
    written = false;
  }
  ::unlink(path.c_str());
  return written;
}

bool WriteThroughTempFile(const std::string& winPath, const std::function<bool(const std::string& tempPath)>& write,
                          std::string* error) {
  std::string bytes;
  if (!WriteToBytes(write, bytes, error)) return false;
  if (!ReplaceWholeFile(winPath, bytes)) {
    SetError(error, std::string("cannot write the file: ") + std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace platform
