/*
 * Keeps the process-wide list of open files, so that everyone opening one path gets the same file
 * object. Creating, opening, closing, renaming and deleting look the path up and decide under the
 * list's section, which nested calls enter again. An entry on disk leaves the list with its last
 * close, while an in-memory one stays, since the entry is what holds its contents. Whole-file
 * copies open the second file through the same list and hold its section until they end. The
 * single instance must be set up by InitializeFileList before ProcessFileList is used.
 */
#include "engine/base/TFileList.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>

#include "engine/base/EngineErrors.h"
#include "engine/base/OSCalls.h"
#include "engine/base/OSErrorToEngineCode.h"
#include "engine/base/TMemoryFile.h"
#include "engine/base/TPhysicalFile.h"
#include "platform/text/Gbk.h"

namespace korvel {
namespace {

// Negated so that one int32_t can carry either a handle id or an error: 11010 becomes -11010.
constexpr int32_t Failure(uint16_t code) { return -static_cast<int32_t>(code); }

// This decides which paths share one object: "Data.DAT" and "data.dat" are the same file here. The
// comparison knows GBK because the second byte of a two-byte character can have the value of an
// ASCII letter and must not be case-folded.
bool SamePath(std::string_view a, std::string_view b) {
  return platform::GbkSameTextIgnoreAsciiCase(platform::TrimText(a), platform::TrimText(b));
}

// Tells the callback of each step of progress.
class CopyProgress {
 public:
  CopyProgress(int64_t total, uint16_t step, FileProgressCallback callback, void* userData)
      : total_(total), step_(step), callback_(callback), userData_(userData) {}
  // Counts source bytes, so compression does not distort the percentage. With a total of 1000, a
  // step of 10 and chunks of 250, the first call reports 25 and the next report needs at least 35,
  // which comes at 50. A step of 0 reports on every chunk, and an empty source reports nothing.
  void Advance(int64_t bytes) {
    if (!callback_) return;
    done_ += bytes;
    if (total_ <= 0) return;
    int percentage = static_cast<int>(done_ * 100 / total_);
    if (percentage >= lastReported_ + step_) {
      callback_(userData_, percentage);
      lastReported_ = percentage;
    }
  }

 private:
  int64_t total_;
  int64_t done_ = 0;
  int lastReported_ = 0;
  uint16_t step_;
  FileProgressCallback callback_;
  void* userData_;
};

// The chunk as it is to be written: itself, or compressed at level 9 (a failure
// raises 15001 with the destination as the table).
std::vector<uint8_t> Compressed(const uint8_t* chunk, int32_t count, std::string_view destination) {
  // compressBound gives the worst case, which can exceed the input; compress2 then puts the real
  // length into size, and the buffer is cut to it.
  uLongf size = compressBound(static_cast<uLong>(count));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, chunk, static_cast<uLong>(count), 9) != Z_OK) {
    RaiseTableError(KORVEL_COMPRESS, destination);
  }
  out.resize(size);
  return out;
}

// Reads `from` from its start and writes what it reads to `to` from its start,
// holding both files' sections throughout (the list's section is already held). The
// bytes written; a failed transfer raises.
int64_t CopyChunks(TAbstractFile* from, uint32_t fromHandle, TAbstractFile* to, uint32_t toHandle,
                   uint16_t progressStep, FileProgressCallback callback, void* userData, bool compress) {
  TSectionLock fromGuard(from->Section());
  TSectionLock toGuard(to->Section());
  std::vector<uint8_t> buffer(TFileList::kCopyChunkSize);
  CopyProgress progress(from->GetSize(), progressStep, callback, userData);
  // The two positions run apart when compressing, as a chunk read whole may be written in fewer or
  // more bytes.
  int64_t readAt = 0, writeAt = 0;
  int32_t got;
  do {
    got = from->Read(fromHandle, readAt, buffer.data(), TFileList::kCopyChunkSize);
    // Reached when the source is empty or its length is an exact multiple of the chunk size: the
    // last full chunk keeps the loop going and the next read finds nothing. It also keeps a zero
    // count away from Write, where it would end the file.
    if (got == 0) break;
    readAt += got;
    std::vector<uint8_t> packed;
    const uint8_t* data = buffer.data();
    int32_t count = got;
    if (compress) {
      packed = Compressed(buffer.data(), got, to->Path());
      data = packed.data();
      count = static_cast<int32_t>(packed.size());
    }
    to->Write(toHandle, writeAt, data, count);
    writeAt += count;
    progress.Advance(got);
  } while (got == TFileList::kCopyChunkSize);
  return writeAt;
}

// Closes a handle the copy opened, also when the copy leaves by an exception.
class HandleCloser {
 public:
  HandleCloser(TFileList& list, TAbstractFile* file, bool inMemory, uint32_t handleId)
      : list_(list), file_(file), inMemory_(inMemory), handleId_(handleId) {}
  // CloseFile enters the list's section again, so the closer has to be declared after the guard
  // that holds it and thus be destroyed before it.
  ~HandleCloser() { list_.CloseFile(file_, inMemory_, handleId_); }

 private:
  TFileList& list_;
  TAbstractFile* file_;
  bool inMemory_;
  uint32_t handleId_;
};

}  // namespace

TFileList::TFileList() = default;

TFileList::~TFileList() = default;

int32_t TFileList::CreateFile(std::string_view path, bool inMemory, bool temporary, TAbstractFile*& file) {
  TSectionLock guard(section_);
  TAbstractFile* f = Find(path, inMemory);
  // A file that anyone has open cannot be created again; an in-memory file that is listed but
  // closed can.
  if (f && f->OpenCount() > 0) return Failure(KORVEL_OSEACCES);
  const bool added = !f;
  if (added) f = Add(path, inMemory);
  // The creator holds the file alone: until its handle is closed, OpenFile refuses everyone else.
  f->Exclusive = true;
  f->Temporary = temporary;
  int32_t handleId = f->CreateNew();
  if (handleId < 0) {
    // An in-memory file that was never made must not seem to exist; one that was
    // keeps its contents, as a file on disk does when it cannot be created again.
    if (added) {
      Remove(f);
    } else {
      DropIfUnused(f, inMemory);
    }
    return handleId;
  }
  file = f;
  return handleId;
}

int32_t TFileList::OpenFile(std::string_view path, bool inMemory, TAbstractFile*& file, bool& readOnlyAttribute,
                            bool& readOnly, bool exclusive, bool temporary) {
  TSectionLock guard(section_);
  TAbstractFile* f = Find(path, inMemory);
  if (f && f->OpenCount() > 0) {
    // Refused from both sides: an exclusive holder admits nobody, and an exclusive request fails
    // while others have the file open. Later openers leave Exclusive and Temporary as the first
    // one set them.
    if (f->Exclusive || exclusive) return Failure(KORVEL_OSEACCES);
  } else {
    // An in-memory file exists only as a list entry, so one that is not found cannot be opened,
    // whereas a file on disk gets its entry here.
    if (!f && inMemory) return Failure(KORVEL_OSENOENT);
    if (!f) f = Add(path, inMemory);
    f->Exclusive = exclusive;
    f->Temporary = temporary;
  }
  int32_t handleId = f->Open();
  if (handleId < 0) {
    DropIfUnused(f, inMemory);
    return handleId;
  }
  readOnlyAttribute = f->ReadOnlyAttribute;
  readOnly = f->ReadOnly;
  file = f;
  return handleId;
}

int32_t TFileList::CloseFile(TAbstractFile* file, bool inMemory, uint32_t handleId) {
  TSectionLock guard(section_);
  // Holds compares only the pointer value, so a file object already removed from the list is
  // answered with an error instead of being touched.
  if (!Holds(file, inMemory) || file->OpenCount() == 0) return Failure(KORVEL_OSENOENT);
  file->Close(handleId);
  if (file->OpenCount() > 0) return 0;
  // A lasting in-memory file stays listed with no handles and can be opened again with its
  // contents. In the other cases Remove ends the entry, and the caller's pointer must not be used
  // afterwards.
  if (inMemory && !file->Temporary) return 0;
  if (inMemory) file->Delete();
  Remove(file);
  return 0;
}

int32_t TFileList::RenameFile(std::string_view path, bool inMemory, std::string_view newPath) {
  TSectionLock guard(section_);
  TAbstractFile* f = Find(path, inMemory);
  if (f) {
    if (f->OpenCount() > 0) return Failure(KORVEL_OSEACCES);
    // Two entries of one kind never share a path: like a move on disk, renaming onto
    // another file is refused.
    TAbstractFile* target = Find(newPath, inMemory);
    // Finding the file itself is allowed, so a rename that changes only the case of letters goes
    // through.
    if (target && target != f) return Failure(OSErrorToEngineCode(EEXIST));
    return f->Rename(newPath);
  }
  if (inMemory) return Failure(KORVEL_OSENOENT);
  // A disk file nobody has open needs no entry; a passing object does the work and is gone after
  // the statement.
  return TPhysicalFile(path).Rename(newPath);
}

int32_t TFileList::DeleteFile(std::string_view path, bool inMemory) {
  TSectionLock guard(section_);
  TAbstractFile* f = Find(path, inMemory);
  if (f) {
    if (f->OpenCount() > 0) return Failure(KORVEL_OSEACCES);
    // The storage is deleted first and the entry dropped only on success, so a failed delete
    // leaves the file listed.
    int32_t result = f->Delete();
    if (result < 0) return result;
    Remove(f);
    return 0;
  }
  if (inMemory) return Failure(KORVEL_OSENOENT);
  return TPhysicalFile(path).Delete();
}

bool TFileList::FileExists(std::string_view path, bool inMemory) {
  TSectionLock guard(section_);
  // A listed file counts as existing without asking the system; only an unlisted path on disk is
  // looked up there.
  if (Find(path, inMemory)) return true;
  return !inMemory && OSFileExists(path);
}

int32_t TFileList::CopyToNewFile(TAbstractFile* source, uint32_t sourceHandleId, uint16_t progressStep,
                                 FileProgressCallback callback, void* userData, bool compress,
                                 std::string_view destinationPath, bool destinationInMemory) {
  TSectionLock guard(section_);
  TAbstractFile* destination = nullptr;
  // Since the source is open, naming its own path as the destination is refused here before
  // anything is overwritten.
  int32_t destinationHandle = CreateFile(destinationPath, destinationInMemory, false, destination);
  if (destinationHandle < 0) return destinationHandle;
  HandleCloser closer(*this, destination, destinationInMemory, static_cast<uint32_t>(destinationHandle));
  // The callback runs with the list's section and both files' sections held, so other threads wait
  // at the list until the copy ends.
  CopyChunks(source, sourceHandleId, destination, static_cast<uint32_t>(destinationHandle), progressStep, callback,
             userData, compress);
  return 0;
}

int32_t TFileList::CopyFromFile(TAbstractFile* destination, uint32_t destinationHandleId, uint16_t progressStep,
                                FileProgressCallback callback, void* userData, bool compress,
                                std::string_view sourcePath, bool sourceInMemory) {
  TSectionLock guard(section_);
  TAbstractFile* source = nullptr;
  bool readOnlyAttribute = false, readOnly = false;
  // Opened exclusively, so the copy fails when anyone has the source open, which also rules out
  // copying the destination onto itself.
  int32_t sourceHandle = OpenFile(sourcePath, sourceInMemory, source, readOnlyAttribute, readOnly, true, false);
  if (sourceHandle < 0) return sourceHandle;
  HandleCloser closer(*this, source, sourceInMemory, static_cast<uint32_t>(sourceHandle));
  // Held past CopyChunks so that no other thread can use the destination between the last chunk
  // and the cut of its tail.
  TSectionLock destinationGuard(destination->Section());
  int64_t copied = CopyChunks(source, static_cast<uint32_t>(sourceHandle), destination, destinationHandleId,
                              progressStep, callback, userData, compress);
  // Whatever the destination held beyond the copied data would otherwise stay
  // behind as a stale tail.
  destination->Write(destinationHandleId, copied, nullptr, 0);
  return 0;
}

size_t TFileList::Count() {
  TSectionLock guard(section_);
  return files_.size();
}

// The kind is part of the key, so an in-memory file and a disk file may carry the same path.
// Callers hold the list's section while they search and use the result.
TAbstractFile* TFileList::Find(std::string_view path, bool inMemory) {
  for (Entry& e : files_) {
    if (e.inMemory == inMemory && SamePath(e.file->Path(), path)) return e.file.get();
  }
  return nullptr;
}

bool TFileList::Holds(TAbstractFile* file, bool inMemory) {
  return std::any_of(files_.begin(), files_.end(),
                     [&](const Entry& e) { return e.file.get() == file && e.inMemory == inMemory; });
}

TAbstractFile* TFileList::Add(std::string_view path, bool inMemory) {
  std::unique_ptr<TAbstractFile> file;
  if (inMemory) {
    file = std::make_unique<TMemoryFile>(path);
  } else {
    file = std::make_unique<TPhysicalFile>(path);
  }
  files_.push_back({std::move(file), inMemory});
  // The pointer stays valid as the vector grows, because only the entries move and not the file
  // objects they own.
  return files_.back().file.get();
}

void TFileList::Remove(TAbstractFile* file) {
  files_.erase(std::remove_if(files_.begin(), files_.end(), [&](const Entry& e) { return e.file.get() == file; }),
               files_.end());
}

// Clears away an entry left over from a failed create or open. In-memory entries are spared, since
// dropping one would destroy its contents.
void TFileList::DropIfUnused(TAbstractFile* file, bool inMemory) {
  if (!inMemory && file->OpenCount() == 0) Remove(file);
}

namespace {

// A local static is built on first use, so it is ready even for a call made during static
// initialization.
std::mutex& ProcessListMutex() {
  static std::mutex m;
  return m;
}
std::atomic<TFileList*> g_processFileList{nullptr};

}  // namespace

void InitializeFileList() {
  std::lock_guard<std::mutex> guard(ProcessListMutex());
  // A second call keeps the existing list and the files in it.
  if (!g_processFileList.load()) g_processFileList.store(new TFileList());
}

void FinalizeFileList() {
  std::lock_guard<std::mutex> guard(ProcessListMutex());
  // The pointer is cleared before the list is destroyed, so FileListInitialized already answers
  // false during the destruction. Without a list this deletes null, which does nothing.
  delete g_processFileList.exchange(nullptr);
}

bool FileListInitialized() { return g_processFileList.load() != nullptr; }

// Reads the atomic pointer without the mutex. The reference is good only until FinalizeFileList,
// which must not run while other threads still use the list.
TFileList& ProcessFileList() {
  TFileList* list = g_processFileList.load();
  if (!list) RaiseErrorWithContext(KORVEL_NOTINITIALIZED, ErrorContext{});
  return *list;
}

}  // namespace korvel
