#pragma once
// TMemoryFile: a file of the in-memory database. A growable memory block stands in
// for the file, so that in-memory tables run through the same code as disk tables.
// Its locks are the in-process lock list (from TAbstractFile). Its contents outlive its handles: the
// process file list keeps it until it is deleted.

#include "engine/base/ResizeBuffer.h"
#include "engine/base/TAbstractFile.h"

namespace korvel {

class TMemoryFile : public TAbstractFile {
 public:
  static constexpr int64_t kBlockSize = 4096;

  explicit TMemoryFile(std::string_view path);

  // Bytes held by the block (it grows in kBlockSize steps and never shrinks).
  int64_t Capacity() const { return static_cast<int64_t>(block_.size()); }

 protected:
  int32_t CreateStorage() override;
  // A position at or past the end reads nothing.
  int32_t ReadStorage(uint32_t handleId, int64_t position, void* buffer, int32_t count) override;
  int32_t WriteStorage(uint32_t handleId, int64_t position, const void* buffer, int32_t count) override;

 private:
  // Sets the size, growing the block when needed; bytes between the old and the new
  // end read as zero, as a system file's do.
  void SetSize(int64_t newSize);

  ByteBuffer block_;
};

}  // namespace korvel
