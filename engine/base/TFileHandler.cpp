/*
 * Connects one table file of a table object to the shared file object of the process file list.
 * Opening or creating asks the list for the object and a handle id, and Attach records both;
 * transfers, flushes and range locks then go straight to the object with that id, while existence,
 * rename, delete and whole-file copies go through the list. Negative answers of the list become
 * engine errors carrying the handler's path.
 */
#include "engine/base/TFileHandler.h"

#include "engine/base/EngineErrors.h"

namespace korvel {

TFileHandler::TFileHandler() = default;

TFileHandler::~TFileHandler() {
  if (Opened || File) TFileHandler::Close();
}

void TFileHandler::Open() {
  if (Opened) return;
  TFileList& list = ProcessFileList();
  // Tested ahead of the open so that a missing file raises 11010 before the list adds an entry for
  // it.
  if (!list.FileExists(Path, InMemory)) Raise(KORVEL_OSENOENT);
  // The answers land in locals and reach the members only through Attach, so a failed open leaves
  // the handler closed.
  TAbstractFile* file = nullptr;
  bool readOnlyAttribute = false, readOnly = false;
  int32_t handleId = list.OpenFile(Path, InMemory, file, readOnlyAttribute, readOnly, Exclusive, Temporary);
  RaiseIfFailed(handleId);
  Attach(file, handleId, readOnlyAttribute, readOnly);
}

void TFileHandler::Close() {
  // Once the process list is finalized its file objects are destroyed and File points nowhere, so
  // the handle is given back only while the list exists. The members are cleared either way, which
  // makes a second Close do nothing.
  if (File && HandleId > 0 && FileListInitialized()) {
    ProcessFileList().CloseFile(File, InMemory, static_cast<uint32_t>(HandleId));
  }
  File = nullptr;
  HandleId = 0;
  Opened = false;
}

void TFileHandler::CreateNew() {
  TAbstractFile* file = nullptr;
  int32_t handleId = ProcessFileList().CreateFile(Path, InMemory, Temporary, file);
  RaiseIfFailed(handleId);
  Attach(file, handleId, false, false);
}

void TFileHandler::Delete() { RaiseIfFailed(ProcessFileList().DeleteFile(Path, InMemory)); }

// Path changes only after the list has accepted the rename; on a failure the error still names the
// old path and the handler keeps it.
void TFileHandler::Rename(std::string_view newPath) {
  RaiseIfFailed(ProcessFileList().RenameFile(Path, InMemory, newPath));
  Path = std::string(newPath);
}

void TFileHandler::CopyOut(std::string_view destinationPath, bool compress, uint16_t progressStep,
                           FileProgressCallback callback, void* userData) {
  if (!Opened) return;
  RaiseIfFailed(ProcessFileList().CopyToNewFile(File, static_cast<uint32_t>(HandleId), progressStep, callback,
                                                userData, compress, destinationPath, InMemory));
}

void TFileHandler::CopyIn(std::string_view sourcePath, bool compress, uint16_t progressStep,
                          FileProgressCallback callback, void* userData) {
  if (!Opened) return;
  RaiseIfFailed(ProcessFileList().CopyFromFile(File, static_cast<uint32_t>(HandleId), progressStep, callback,
                                               userData, compress, sourcePath, InMemory));
}

// With 100 bytes asked and 60 left in the file, 60 arrive: the call raises 9217 unless allowShort
// is set, in which case it returns 60. The bytes that did arrive are in the buffer in both cases.
int32_t TFileHandler::Read(int64_t position, void* buffer, int32_t count, bool allowShort) {
  if (!File) Raise(KORVEL_READERR);
  int32_t got = File->Read(static_cast<uint32_t>(HandleId), position, buffer, count);
  if (got < count && !allowShort) Raise(KORVEL_READERR);
  return got;
}

void TFileHandler::ReadPieces(std::span<TReadPiece> pieces) {
  if (!File) Raise(KORVEL_READERR);
  File->ReadPieces(static_cast<uint32_t>(HandleId), pieces);
}

// Reads nothing yet. The piece holds the bare file pointer, handle id and buffer address, so the
// handler must stay open and the buffer alive until the gathered read is done.
TFilePiece TFileHandler::GatherPiece(int64_t position, void* buffer, int32_t count, bool allowShort) {
  if (!File) Raise(KORVEL_READERR);
  return {File, static_cast<uint32_t>(HandleId), {position, static_cast<uint8_t*>(buffer), count, -1}, allowShort};
}

void TFileHandler::Write(int64_t position, const void* buffer, int32_t count) {
  if (!File) Raise(KORVEL_WRITEERR);
  File->Write(static_cast<uint32_t>(HandleId), position, buffer, count);
}

void TFileHandler::WritePieces(std::span<const TWritePiece> pieces) {
  if (!File) Raise(KORVEL_WRITEERR);
  File->WritePieces(static_cast<uint32_t>(HandleId), pieces);
}

void TFileHandler::Flush() {
  if (File) File->Flush(static_cast<uint32_t>(HandleId));
}

int64_t TFileHandler::GetSize() { return File ? File->GetSize() : 0; }

bool TFileHandler::Exists() { return ProcessFileList().FileExists(Path, InMemory); }

bool TFileHandler::LockRange(bool lock, int64_t length, int64_t start) {
  if (!File) return false;
  return lock ? File->LockRange(length, start) : File->UnlockRange(length, start);
}

void TFileHandler::Attach(TAbstractFile* file, int32_t handleId, bool readOnlyAttribute, bool readOnly) {
  File = file;
  HandleId = handleId;
  ReadOnlyAttribute = readOnlyAttribute;
  ReadOnly = readOnly;
  Opened = true;
}

void TFileHandler::Raise(uint16_t code) const { RaiseTableError(code, Path); }

// Zero and positive results, such as handle ids, pass; a failure is a negated code, so -11010
// raises 11010.
void TFileHandler::RaiseIfFailed(int32_t result) const {
  if (result < 0) Raise(static_cast<uint16_t>(-result));
}

}  // namespace korvel
