#pragma once
// TFileHandler: one table file (data, index or blob file) as a table object sees it.
// It never talks to the system itself: it asks the process file list for the shared
// file object of its path and works through its own handle in it. Failures are
// raised as engine errors with the handler's path as the table of the error.
//
// The owner sets the path and the in-memory, exclusive and temporary flags before
// opening. Every read and write names its byte position; there is no file pointer.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/base/ReadPieces.h"
#include "engine/base/WritePieces.h"
#include "engine/base/TFileList.h"

namespace korvel {

class TFileHandler {
 public:
  TFileHandler();
  // Closes the handler. A derived class that overrides Close calls it from its own
  // destructor, since this one reaches only TFileHandler::Close.
  virtual ~TFileHandler();
  TFileHandler(const TFileHandler&) = delete;
  TFileHandler& operator=(const TFileHandler&) = delete;

  // Nothing when already opened; raises 11010 when the file does not exist.
  virtual void Open();
  // Never raises.
  virtual void Close();
  virtual void CreateNew();
  // Delete and Rename work on a closed file.
  virtual void Delete();
  virtual void Rename(std::string_view newPath);
  // Copies the opened file into a new file of the same kind, or a named file of the
  // same kind over the opened one. Nothing while closed.
  virtual void CopyOut(std::string_view destinationPath, bool compress, uint16_t progressStep,
                       FileProgressCallback callback, void* userData);
  virtual void CopyIn(std::string_view sourcePath, bool compress, uint16_t progressStep,
                      FileProgressCallback callback, void* userData);
  // Reads at `position`. Raises 9217 without a file, on a failed read, or when fewer
  // bytes arrive than asked and `allowShort` is false.
  virtual int32_t Read(int64_t position, void* buffer, int32_t count, bool allowShort);
  // Reads every piece (ReadPieces.h), each piece's Arrived set; raises 9217 without a
  // file or on a failed read.
  void ReadPieces(std::span<TReadPiece> pieces);
  // A piece of this file for a read that gathers pieces of several files
  // (TAbstractFile::ReadPiecesOfFiles), read as Read reads it; raises 9217 without a
  // file.
  TFilePiece GatherPiece(int64_t position, void* buffer, int32_t count, bool allowShort);
  // Writes at `position`. Raises 9218 without a file or when fewer bytes were
  // written. A count of 0 ends the file at `position`.
  virtual void Write(int64_t position, const void* buffer, int32_t count);
  // Writes every piece (WritePieces.h) in their order as one batch where the system
  // takes one; raises 9218 without a file or when a piece was not written whole.
  void WritePieces(std::span<const TWritePiece> pieces);
  // Raises 9218 when the flush fails; nothing without a file.
  virtual void Flush();

  // The size (asked of the system for a file on disk); 0 without a file.
  int64_t GetSize();
  bool Exists();
  // Locks (lock set) or unlocks the bytes [start, start + length - 1]; false without
  // a file.
  bool LockRange(bool lock, int64_t length, int64_t start);

  bool InMemory = false;
  TAbstractFile* File = nullptr;
  std::string Path;
  int32_t HandleId = 0;
  bool Exclusive = false;          // asked for this process alone
  bool ReadOnly = false;           // the file was opened for reading only
  bool ReadOnlyAttribute = false;  // the file carries the read-only attribute
  bool Opened = false;
  bool Temporary = false;

 protected:
  void Attach(TAbstractFile* file, int32_t handleId, bool readOnlyAttribute, bool readOnly);
  [[noreturn]] void Raise(uint16_t code) const;
  void RaiseIfFailed(int32_t result) const;
};

}  // namespace korvel
