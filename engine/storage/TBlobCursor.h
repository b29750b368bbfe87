#pragma once
// What the blob file and a blob buffer need of the cursor that works on a blob. The
// cursor implements it; the blob code knows nothing else of the cursor.

#include <cstdint>

namespace korvel {

class TBlobFile;

class TBlobCursor {
 public:
  virtual ~TBlobCursor() = default;

  virtual bool IsRemote() const = 0;
  // The blob file of the cursor's table (local cursors only).
  virtual TBlobFile& BlobFile() = 0;
  // Takes the table's read lock with its change check; when another process changed
  // the table, the cursor drops what it cached, returns to its bookmark and answers
  // true: the block request must start again.
  virtual bool ResyncIfChanged() = 0;
  // Remote cursors: put a written blob (handle, size and bytes) or a freed one (handle
  // and size) into the request being built.
  virtual void SendBlobValue(int32_t remoteHandle, const uint8_t* data, int32_t size) = 0;
  virtual void SendBlobFree(int32_t remoteHandle, int32_t size) = 0;
};

}  // namespace korvel
