#include "engine/base/TAbstractFile.h"

#include <algorithm>
#include <array>

#include "engine/base/EngineErrors.h"
#include "engine/base/FileFaultSeam.h"
#include "engine/base/OSErrorToEngineCode.h"

namespace korvel {
namespace {

// The answer of a create, rename or delete that the seam fails.
int32_t PlannedFailure() { return -static_cast<int32_t>(OSErrorToEngineCode(FileFaultError())); }

}  // namespace

TAbstractFile::TAbstractFile(std::string_view path) : path_(path) {}

TAbstractFile::~TAbstractFile() = default;

int32_t TAbstractFile::FindHandle(uint32_t handleId) {
  TSectionLock guard(section_);
  auto it = std::find(handles_.begin(), handles_.end(), handleId);
  return it == handles_.end() ? -1 : static_cast<int32_t>(it - handles_.begin());
}

int64_t TAbstractFile::GetSize() {
  TSectionLock guard(section_);
  return size_;
}

int32_t TAbstractFile::CreateNew() {
  if (FileStep(TFileStep::Create) != TFileStepOutcome::Proceed) return PlannedFailure();
  return CreateStorage();
}

int32_t TAbstractFile::Open() {
  TSectionLock guard(section_);
  return static_cast<int32_t>(AddHandle());
}

void TAbstractFile::Close(uint32_t handleId) {
  TSectionLock guard(section_);
  RemoveHandle(handleId);
  // As a system file's locks go with its last handle, so do the in-process ones:
  // ranges left behind would keep a later opener from ever locking them.
  if (handles_.empty()) locks_.clear();
}

int32_t TAbstractFile::Rename(std::string_view newPath) {
  if (FileStep(TFileStep::Rename) != TFileStepOutcome::Proceed) return PlannedFailure();
  return RenameStorage(newPath);
}

int32_t TAbstractFile::Delete() {
  if (FileStep(TFileStep::Delete) != TFileStepOutcome::Proceed) return PlannedFailure();
  return DeleteStorage();
}

int32_t TAbstractFile::Read(uint32_t handleId, int64_t position, void* buffer, int32_t count) {
  if (FileStep(TFileStep::Read) != TFileStepOutcome::Proceed) RaiseTableError(KORVEL_READERR, path_);
  reads_.fetch_add(1, std::memory_order_relaxed);
  int32_t got = ReadStorage(handleId, position, buffer, count);
  if (got < 0) RaiseTableError(KORVEL_READERR, path_);
  return got;
}

void TAbstractFile::ReadPieces(uint32_t handleId, std::span<TReadPiece> pieces) {
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (FileStep(TFileStep::Read) != TFileStepOutcome::Proceed) RaiseTableError(KORVEL_READERR, path_);
  }
  reads_.fetch_add(pieces.size(), std::memory_order_relaxed);
  if (!ReadStoragePieces(handleId, pieces)) RaiseTableError(KORVEL_READERR, path_);
}

namespace {

// The sections of the distinct files of a gathered read, entered in the order of their
// addresses (so two such reads never wait for each other) and left in reverse.
class TSectionsHeld {
 public:
  explicit TSectionsHeld(std::span<TCriticalSection* const> sections) : count_(0) {
    for (TCriticalSection* section : sections) {
      if (std::find(held_.begin(), held_.begin() + count_, section) == held_.begin() + count_) held_[count_++] = section;
    }
    std::sort(held_.begin(), held_.begin() + count_);
    for (size_t i = 0; i < count_; ++i) held_[i]->lock();
  }
  ~TSectionsHeld() {
    while (count_ > 0) held_[--count_]->unlock();
  }
  TSectionsHeld(const TSectionsHeld&) = delete;
  TSectionsHeld& operator=(const TSectionsHeld&) = delete;

 private:
  std::array<TCriticalSection*, TAbstractFile::kMostGatheredPieces> held_;
  size_t count_;
};

}  // namespace

void TAbstractFile::ReadPiecesOfFiles(std::span<TFilePiece> pieces) {
  if (pieces.size() > kMostGatheredPieces) RaiseTableError(KORVEL_READERR, pieces.front().File->path_);
  for (const TFilePiece& piece : pieces) {
    if (FileStep(TFileStep::Read) != TFileStepOutcome::Proceed) RaiseTableError(KORVEL_READERR, piece.File->path_);
  }
  std::array<TCriticalSection*, kMostGatheredPieces> sections;
  std::array<int32_t, kMostGatheredPieces> handles;
  std::array<TReadPiece, kMostGatheredPieces> reads;
  for (size_t i = 0; i < pieces.size(); ++i) sections[i] = &pieces[i].File->section_;
  TSectionsHeld held({sections.data(), pieces.size()});
  bool gathered = true;
  for (size_t i = 0; i < pieces.size(); ++i) {
    pieces[i].File->reads_.fetch_add(1, std::memory_order_relaxed);
    handles[i] = pieces[i].File->GatherHandle(pieces[i].HandleId);
    gathered = gathered && handles[i] > 0;
    reads[i] = pieces[i].Piece;
  }
  if (gathered && OSReadPiecesOfFiles({handles.data(), pieces.size()}, {reads.data(), pieces.size()})) {
    for (size_t i = 0; i < pieces.size(); ++i) pieces[i].Piece.Arrived = reads[i].Arrived;
  } else {
    // Read as Read reads: a file that reads otherwise, or a request that failed, made
    // again piece by piece so that the failure names its file.
    for (TFilePiece& piece : pieces) {
      TReadPiece& read = piece.Piece;
      read.Arrived = piece.File->ReadStorage(piece.HandleId, read.Position, read.Buffer, read.Count);
      if (read.Arrived < 0) RaiseTableError(KORVEL_READERR, piece.File->path_);
    }
  }
  for (const TFilePiece& piece : pieces) {
    if (piece.Piece.Arrived < piece.Piece.Count && !piece.AllowShort) RaiseTableError(KORVEL_READERR, piece.File->path_);
  }
}

void TAbstractFile::Write(uint32_t handleId, int64_t position, const void* buffer, int32_t count) {
  TFileStepOutcome outcome = FileStep(TFileStep::Write);
  if (outcome == TFileStepOutcome::CutShort && count > 1) WriteStorage(handleId, position, buffer, count / 2);
  if (outcome != TFileStepOutcome::Proceed) RaiseTableError(KORVEL_WRITEERR, path_);
  writes_.fetch_add(1, std::memory_order_relaxed);
  if (WriteStorage(handleId, position, buffer, count) != count) RaiseTableError(KORVEL_WRITEERR, path_);
}

// While the seam is armed, each piece is asked for and written before the next is
// asked for: a planned fault (or end of the process) then stops the pieces exactly
// where single writes would stop.
void TAbstractFile::WritePieces(uint32_t handleId, std::span<const TWritePiece> pieces) {
  if (pieces.size() < 2 || FileFaultsArmed()) {
    // A piece of no bytes is no write (Write would end the file there).
    for (const TWritePiece& piece : pieces) {
      if (piece.Count > 0) Write(handleId, piece.Position, piece.Buffer, piece.Count);
    }
    return;
  }
  writes_.fetch_add(pieces.size(), std::memory_order_relaxed);
  if (!WriteStoragePieces(handleId, pieces)) RaiseTableError(KORVEL_WRITEERR, path_);
}

// A temporary file (a statement's result table, a sort run, a temporary index) is
// deleted with its last close and nobody reads it after a crash: waiting for its
// writes to reach the disk would buy nothing.
void TAbstractFile::Flush(uint32_t handleId) {
  if (Temporary) return;
  flushes_.fetch_add(1, std::memory_order_relaxed);
  if (!FlushStorage(handleId)) RaiseTableError(KORVEL_WRITEERR, path_);
}

// A range is refused when its start lies inside a held range or a held range's start
// lies inside it. The list has no owners: a second lock of held bytes fails even
// through the handle that holds them.
bool TAbstractFile::LockRange(int64_t length, int64_t start) {
  TSectionLock guard(section_);
  int64_t end = start + length - 1;
  for (const TFileLockEntry& held : locks_) {
    bool startInside = start >= held.Start && start <= held.End;
    bool heldStartInside = held.Start >= start && held.Start <= end;
    if (startInside || heldStartInside) return false;
  }
  locks_.push_back({start, end, length});
  return true;
}

bool TAbstractFile::UnlockRange(int64_t length, int64_t start) {
  TSectionLock guard(section_);
  auto it = std::find_if(locks_.begin(), locks_.end(),
                         [&](const TFileLockEntry& e) { return e.Start == start && e.Length == length; });
  if (it == locks_.end()) return false;
  locks_.erase(it);
  return true;
}

TFileTransferCounts TAbstractFile::TransferCounts() const {
  return {reads_.load(std::memory_order_relaxed), writes_.load(std::memory_order_relaxed),
          flushes_.load(std::memory_order_relaxed)};
}

void TAbstractFile::ResetTransferCounts() {
  reads_ = 0;
  writes_ = 0;
  flushes_ = 0;
}

int32_t TAbstractFile::CreateStorage() {
  TSectionLock guard(section_);
  size_ = 0;
  return static_cast<int32_t>(AddHandle());
}

int32_t TAbstractFile::RenameStorage(std::string_view newPath) {
  TSectionLock guard(section_);
  SetPath(newPath);
  return 0;
}

int32_t TAbstractFile::DeleteStorage() { return 0; }

int32_t TAbstractFile::ReadStorage(uint32_t, int64_t, void*, int32_t) { return -1; }

bool TAbstractFile::ReadStoragePieces(uint32_t handleId, std::span<TReadPiece> pieces) {
  for (TReadPiece& piece : pieces) {
    piece.Arrived = ReadStorage(handleId, piece.Position, piece.Buffer, piece.Count);
    if (piece.Arrived < 0) return false;
  }
  return true;
}

int32_t TAbstractFile::GatherHandle(uint32_t) { return 0; }

int32_t TAbstractFile::WriteStorage(uint32_t, int64_t, const void*, int32_t) { return -1; }

bool TAbstractFile::WriteStoragePieces(uint32_t handleId, std::span<const TWritePiece> pieces) {
  for (const TWritePiece& piece : pieces) {
    if (piece.Count > 0 && WriteStorage(handleId, piece.Position, piece.Buffer, piece.Count) != piece.Count) return false;
  }
  return true;
}

bool TAbstractFile::FlushStorage(uint32_t) { return true; }

uint32_t TAbstractFile::AddHandle() {
  ++lastHandleId_;
  handles_.push_back(static_cast<uint32_t>(lastHandleId_));
  return static_cast<uint32_t>(lastHandleId_);
}

void TAbstractFile::RemoveHandle(uint32_t handleId) {
  auto it = std::find(handles_.begin(), handles_.end(), handleId);
  if (it != handles_.end()) handles_.erase(it);
}

bool TAbstractFile::HasHandle(uint32_t handleId) const {
  return std::find(handles_.begin(), handles_.end(), handleId) != handles_.end();
}

}  // namespace korvel
