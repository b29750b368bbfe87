#pragma once
// TFileList: the process file list. It hands out one TAbstractFile per path and kind
// (on disk or in the in-memory database), shared by every table object of every
// session of the process, and counts the openers of each through handle entries.
// Paths are compared after trimming blanks at both ends, without regard to case.
//
// Every operation runs inside the list's critical section, copies included; a list
// operation that works on a file takes the file's section after the list's. A
// refused create, open, close, rename or delete comes back as a negative engine code;
// a failed transfer raises the engine error.
//
// Lifetimes: a file on disk stays in the list while it has handles and is freed at
// its last close (a temporary one vanishes from disk then). An in-memory file stays
// with its contents until it is deleted, or until its last close when it is
// temporary.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/base/CriticalSection.h"
#include "engine/base/TAbstractFile.h"

namespace korvel {

// Progress of a copy: the caller's user data and the percentage reached (0 to 100).
using FileProgressCallback = void (*)(void* userData, int percentage);

class TFileList {
 public:
  static constexpr int32_t kCopyChunkSize = 65536;

  TFileList();
  ~TFileList();
  TFileList(const TFileList&) = delete;
  TFileList& operator=(const TFileList&) = delete;

  // Creates (or empties) the file for this process alone. Refused with -11013 while
  // the path is open. Returns the handle id.
  int32_t CreateFile(std::string_view path, bool inMemory, bool temporary, TAbstractFile*& file);
  // Opens the file, shared unless `exclusive`. Refused with -11013 when the path is
  // open exclusively, or open at all and `exclusive` is asked; an in-memory path never
  // created gives -11010. Returns the handle id and the file's two read-only flags.
  int32_t OpenFile(std::string_view path, bool inMemory, TAbstractFile*& file, bool& readOnlyAttribute,
                   bool& readOnly, bool exclusive, bool temporary);
  // -11010 when the file is not in the list under that kind or has no handles.
  int32_t CloseFile(TAbstractFile* file, bool inMemory, uint32_t handleId);
  // Both refuse an open path with -11013 and an in-memory path not in the list with
  // -11010; a file on disk that no one in the process has open is handled on disk.
  int32_t RenameFile(std::string_view path, bool inMemory, std::string_view newPath);
  int32_t DeleteFile(std::string_view path, bool inMemory);
  // True when the list holds that kind and path, or, for a path on disk, when a file
  // (not a folder) of that path exists.
  bool FileExists(std::string_view path, bool inMemory);

  // Copies the open source, from its start, into a new file of the destination's kind
  // in chunks of 64 KiB. With `compress` each chunk is written compressed with zlib
  // (level 9, no length prefix). The callback, when given, hears the percentage each
  // time it has grown by at least `progressStep`. 0 or the negative engine code of a
  // refused create; a failed read raises 9217 and a short write 9218, naming the
  // file.
  int32_t CopyToNewFile(TAbstractFile* source, uint32_t sourceHandleId, uint16_t progressStep,
                        FileProgressCallback callback, void* userData, bool compress,
                        std::string_view destinationPath, bool destinationInMemory);
  // Copies the named file (opened exclusively) over the open destination from its
  // start; the destination then ends where the copied data ends.
  int32_t CopyFromFile(TAbstractFile* destination, uint32_t destinationHandleId, uint16_t progressStep,
                       FileProgressCallback callback, void* userData, bool compress, std::string_view sourcePath,
                       bool sourceInMemory);

  // Number of files in the list.
  size_t Count();

 private:
  struct Entry {
    std::unique_ptr<TAbstractFile> file;
    bool inMemory;
  };

  TAbstractFile* Find(std::string_view path, bool inMemory);
  bool Holds(TAbstractFile* file, bool inMemory);
  TAbstractFile* Add(std::string_view path, bool inMemory);
  void Remove(TAbstractFile* file);
  // A file on disk that failed to create or open leaves the list again.
  void DropIfUnused(TAbstractFile* file, bool inMemory);

  TCriticalSection section_;
  std::vector<Entry> files_;
};

// The process file list, made when the engine starts and freed when it finishes.
void InitializeFileList();
// Frees the list and every file in it (system files are closed).
void FinalizeFileList();
bool FileListInitialized();
// Raises 10758 when the list has not been made.
TFileList& ProcessFileList();

}  // namespace korvel
