/*
 * Serves the handle entries of one disk file through a single system handle: the first Open or
 * CreateStorage obtains it, and Close gives it up once the last entry is gone. While alone_ is
 * set, sizes come from sizeAlone_ and reads try the view first, so writes and cuts must report to
 * both under the file's section. An outcome that leaves the length in doubt puts sizeAlone_ back
 * to -1, and GetSize then asks the system again.
 */
#include "engine/base/TPhysicalFile.h"

#include <algorithm>
#include <vector>

#include "engine/base/EngineErrors.h"
#include "engine/base/OSCalls.h"
#include "engine/base/OSErrorToEngineCode.h"

namespace korvel {
namespace {

constexpr int32_t kReadOnlyAttribute = 0x01;

// Must run straight after the failing call, before another system call can replace the last error.
int32_t LastOSFailure() { return -static_cast<int32_t>(OSErrorToEngineCode(OSLastError())); }

}  // namespace

TPhysicalFile::TPhysicalFile(std::string_view path) : TAbstractFile(path) {}

TPhysicalFile::~TPhysicalFile() {
  if (handle_ > 0) OSCloseFile(handle_);
}

int64_t TPhysicalFile::GetSize() {
  TSectionLock guard(Section());
  if (handle_ <= 0) return 0;
  if (alone_ && sizeAlone_ >= 0) return sizeAlone_;
  int64_t size = OSFileSize(handle_);
  if (size < 0) RaiseTableError(OSErrorToEngineCode(OSLastError()), Path());
  if (alone_) sizeAlone_ = size;
  return size;
}

int32_t TPhysicalFile::CreateStorage() {
  TSectionLock guard(Section());
  if (handle_ > 0) return -static_cast<int32_t>(KORVEL_OSEACCES);
  int32_t handle = OSCreateFile(Path(), Temporary);
  if (handle <= 0) return LastOSFailure();
  handle_ = handle;
  alone_ = true;
  sizeAlone_ = 0;
  ReadOnly = false;
  ReadOnlyAttribute = false;
  size_ = 0;
  return static_cast<int32_t>(AddHandle());
}

int32_t TPhysicalFile::Open() {
  TSectionLock guard(Section());
  // Later openers keep the access mode and sharing of the first; Exclusive is not looked at here.
  if (handle_ > 0) return static_cast<int32_t>(AddHandle());
  ReadOnly = false;
  ReadOnlyAttribute = false;
  int32_t attributes = OSFileAttributes(Path());
  if (attributes < 0) return LastOSFailure();
  if (attributes & kReadOnlyAttribute) {
    ReadOnly = true;
    ReadOnlyAttribute = true;
  }
  uint8_t readMode = Exclusive ? kOpenReadExclusive : kOpenReadShared;
  uint8_t writeMode = Exclusive ? kOpenReadWriteExclusive : kOpenReadWriteShared;
  int32_t handle = OSOpenFile(Path(), ReadOnly ? readMode : writeMode, Temporary);
  // A refused read-write open is tried once more for reading. Success sets ReadOnly but leaves
  // ReadOnlyAttribute false, which tells this case from a file marked read-only; if both attempts
  // fail, the second one's error is returned.
  if (handle <= 0 && !ReadOnly) {
    handle = OSOpenFile(Path(), readMode, Temporary);
    if (handle > 0) ReadOnly = true;
  }
  if (handle <= 0) return LastOSFailure();
  handle_ = handle;
  alone_ = Exclusive;
  sizeAlone_ = -1;
  return static_cast<int32_t>(AddHandle());
}

void TPhysicalFile::Close(uint32_t handleId) {
  TSectionLock guard(Section());
  TAbstractFile::Close(handleId);
  if (OpenCount() == 0 && handle_ > 0) {
    // The remembered length must go with the view: once closed, the file may be changed by others
    // before this object opens it again.
    view_.Cutting();
    OSCloseFile(handle_);
    handle_ = 0;
    alone_ = false;
    sizeAlone_ = -1;
  }
}

int32_t TPhysicalFile::RenameStorage(std::string_view newPath) {
  TSectionLock guard(Section());
  if (!OSRenameFile(Path(), newPath)) return LastOSFailure();
  // The path changes only after the rename succeeded, so a refused one leaves the object with its
  // old path.
  SetPath(newPath);
  return 0;
}

int32_t TPhysicalFile::DeleteStorage() {
  TSectionLock guard(Section());
  return OSDeleteFile(Path()) ? 0 : LastOSFailure();
}

int32_t TPhysicalFile::ReadStorage(uint32_t handleId, int64_t position, void* buffer, int32_t count) {
  TSectionLock guard(Section());
  if (!Usable(handleId)) return -1;
  if (alone_ && view_.Read(handle_, position, buffer, count)) return count;
  return OSReadAt(handle_, position, buffer, count);
}

bool TPhysicalFile::ReadStoragePieces(uint32_t handleId, std::span<TReadPiece> pieces) {
  TSectionLock guard(Section());
  if (!Usable(handleId)) return false;
  // Where the view does not hold the first piece (no view, or a file too large for
  // one), all go as one batch as they stand: a file read of a piece the view held
  // brings the same bytes, and the gathered reads hand their pieces in the order of
  // their positions, so the view would hold none of the later ones either.
  if (!alone_ || pieces.empty() || !view_.Read(handle_, pieces[0].Position, pieces[0].Buffer, pieces[0].Count)) {
    return OSReadPieces(handle_, pieces);
  }
  pieces[0].Arrived = pieces[0].Count;
  // The pieces the view does not hold go as one batch.
  std::vector<TReadPiece> unread;
  // Holds the index in pieces of each entry of unread: with four pieces of which the view holds 0
  // and 2, it becomes 1, 3.
  std::vector<size_t> from;
  for (size_t i = 1; i < pieces.size(); ++i) {
    TReadPiece& piece = pieces[i];
    if (view_.Read(handle_, piece.Position, piece.Buffer, piece.Count)) {
      piece.Arrived = piece.Count;
    } else {
      if (unread.empty()) {
        unread.reserve(pieces.size() - i);
        from.reserve(pieces.size() - i);
      }
      unread.push_back(piece);
      from.push_back(i);
    }
  }
  if (!OSReadPieces(handle_, unread)) return false;
  // The batch read set its counts in the copies held by unread, so they are carried back to the
  // caller's pieces.
  for (size_t i = 0; i < unread.size(); ++i) pieces[from[i]].Arrived = unread[i].Arrived;
  return true;
}

// A file held alone reads from its view without asking the system at all.
int32_t TPhysicalFile::GatherHandle(uint32_t handleId) { return Usable(handleId) && !alone_ ? handle_ : 0; }

int32_t TPhysicalFile::WriteStorage(uint32_t handleId, int64_t position, const void* buffer, int32_t count) {
  TSectionLock guard(Section());
  if (!Usable(handleId)) return -1;
  if (count == 0) {
    view_.Cutting();
    const bool cut = OSSetFileSize(handle_, position);
    // Cutting a file held alone to 4096 makes 4096 the known size at once; a failed cut, or a
    // shared file, leaves it unknown.
    sizeAlone_ = cut && alone_ ? position : -1;
    return cut ? 0 : -1;
  }
  const int32_t written = OSWriteAt(handle_, position, buffer, count);
  Wrote(position, written);
  return written;
}

bool TPhysicalFile::WriteStoragePieces(uint32_t handleId, std::span<const TWritePiece> pieces) {
  TSectionLock guard(Section());
  if (!Usable(handleId)) return false;
  const bool written = OSWritePieces(handle_, pieces);
  for (const TWritePiece& piece : pieces) {
    // After a failure what reached the file is unknown: its length no longer known.
    const int32_t count = written ? piece.Count : -1;
    Wrote(piece.Position, count);
  }
  return written;
}

// A write can only raise the known size: with 100 known, 20 bytes at 90 give 110, while 10 bytes
// at 0 leave 100. A negative count makes the size unknown, and later writes keep it so until
// GetSize or a successful cut sets it.
void TPhysicalFile::Wrote(int64_t position, int32_t written) {
  if (written > 0) view_.Wrote(position + written);
  if (sizeAlone_ < 0) return;
  if (written < 0) {
    sizeAlone_ = -1;
  } else if (written > 0) {
    sizeAlone_ = std::max(sizeAlone_, position + written);
  }
}

bool TPhysicalFile::FlushStorage(uint32_t handleId) {
  TSectionLock guard(Section());
  return Usable(handleId) && OSFlush(handle_);
}

bool TPhysicalFile::LockRange(int64_t length, int64_t start) {
  TSectionLock guard(Section());
  // No handle id is passed, so an open system handle is the only condition checked first.
  return handle_ > 0 && OSLockFile(handle_, length, start);
}

bool TPhysicalFile::UnlockRange(int64_t length, int64_t start) {
  TSectionLock guard(Section());
  return handle_ > 0 && OSUnlockFile(handle_, length, start);
}

}  // namespace korvel
