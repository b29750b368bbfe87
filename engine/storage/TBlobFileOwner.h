#pragma once
// What the blob file needs of the open table that owns it. The open table implements
// it; the blob file knows nothing else of the table.

#include <cstdint>
#include <string_view>

namespace korvel {

class TDataSession;

class TBlobFileOwner {
 public:
  virtual ~TBlobFileOwner() = default;

  // The session whose buffer settings, StrictChangeDetection and ForceBufferFlush apply.
  virtual const TDataSession& Session() const = 0;
  // Error context of every failure of the file.
  virtual std::string_view TableName() const = 0;
  virtual std::string_view DatabaseName() const = 0;

  virtual bool HasBlobFields() const = 0;
  // An encrypted table's blob file has its header and each block's header and data
  // part enciphered with the data seed pair, as the data file's records.
  virtual bool Encrypted() const = 0;

  // The table has been written to since it was opened.
  virtual void MarkWrittenTo() = 0;
  virtual bool WrittenToSinceOpen() const = 0;
  // Whether this process holds the table's write lock.
  virtual bool HoldsWriteLock() const = 0;
};

}  // namespace korvel
