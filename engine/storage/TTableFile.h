#pragma once
// What an open table (TDataTable) asks of each of its three files beyond the file
// layer's handler: the header's change counter, the caches, writing and the
// transaction state. The data, index and blob file classes are reached through it, so
// the table's opening, locking and transaction logic is the same for all three.

#include <cstdint>

#include "engine/base/TFileHandler.h"

namespace korvel {

class TBlobFile;
class TIndexFieldCatalog;
struct TTableDefinition;

// The most bytes a file's change check reads from the front of the file.
constexpr int32_t kMostHeaderCheckBytes = 512;

class TTableFile {
 public:
  virtual ~TTableFile() = default;

  // The file layer's handler: path and flags, open, close, create, delete, rename,
  // copies and byte-range locks.
  virtual TFileHandler& Handler() = 0;

  // Creates the file with its header (and, for the data and index files, the
  // descriptors of the definition); the file is then open.
  virtual void CreateFromDefinition(const TTableDefinition& definition) = 0;
  // Truncates the file back to its header and descriptors, resetting its counts. A
  // file that nobody else reads (`privately`) keeps its emptied header in memory,
  // marked for writing, and is cut only when it holds more than its header.
  virtual void Truncate(bool privately) = 0;

  // The change counter of the header held in memory.
  virtual int32_t ChangeCounter() const = 0;
  // Reads the header at offset 0 of the file, inside the file's access section. When
  // its change counter differs from the one in memory, the file's header is taken and
  // every cached object (record, page or block) is dropped: true.
  bool RefreshHeader() { return RefreshHeaderFrom(nullptr); }
  // The same from the first HeaderCheckBytes() bytes of the file, read by the caller
  // under the same locks (a table reads its files' headers in one request); nullptr:
  // read here.
  virtual bool RefreshHeaderFrom(const uint8_t* bytes) = 0;
  // How many bytes at the front of the file RefreshHeaderFrom takes, at most
  // kMostHeaderCheckBytes; 0 where it reads them only itself.
  virtual int32_t HeaderCheckBytes() const { return 0; }
  // Reads the header from the file whatever its counter.
  virtual void ReloadHeader() = 0;
  // Raises the change counter of the header in memory and marks it for writing.
  virtual void MarkHeaderChanged() = 0;

  // Writes the dirty cached objects in runs, then the header when it is dirty or
  // `forceHeader` is set; with `trim` shrinks the cache to its limit. True when
  // anything was written.
  virtual bool WriteBuffers(bool trim, bool forceHeader) = 0;
  // Forgets every cached object without writing it; with `trim` the cache shrinks.
  virtual void DropCache(bool trim) = 0;
  // While set, dirty objects stay in the cache (it grows instead of writing them) so
  // that a rollback can forget every change; the commit writes them.
  virtual void SetInTransaction(bool value) = 0;
};

// The data file as the table sees it: the header values that decide the other files.
class TTableDataFile : public TTableFile {
 public:
  virtual bool Encrypted() const = 0;
  // The table's fields as the index header's rules see them.
  virtual const TIndexFieldCatalog& FieldCatalog() const = 0;
  virtual uint16_t BlobFieldCount() const = 0;
  virtual uint32_t BlobBlockSize() const = 0;
  // Slots in use, live and deleted (the highest record number).
  virtual int32_t RecordCount() const = 0;
};

// The index file: a table whose ".IDX" file is missing gets a new, empty one.
class TTableIndexFile : public TTableFile {
 public:
  // Creates the file and writes an empty header page; the file is then open.
  virtual void CreateEmpty() = 0;
  // The primary index has no key fields: the records stay in record order.
  virtual bool RecordOrder() const = 0;
  // Inserts the keys that the index handles gathered inside the transaction, before
  // its commit writes the pages (TIndexHandle::GatherKey); a file without handles has
  // none.
  virtual void TakeGatheredKeys() {}
};

// The blob file takes its block size from the data file before it is opened or created.
class TTableBlobFile : public TTableFile {
 public:
  virtual void SetBlockSize(uint32_t blockSize) = 0;
  // The blocks' file behind it (nullptr for one without blocks): a blob's every load
  // and save asks for it.
  virtual TBlobFile* BlockFile() { return nullptr; }
};

}  // namespace korvel
