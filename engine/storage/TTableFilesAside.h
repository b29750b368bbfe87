#pragma once
// TTableFilesAside: the bytes of a table's data and index files (and blob file), copied
// aside before a sort rewrites them in a table that has no journal to put a failed sort
// back (an in-memory or temporary table), and written back over them when the sort
// fails, or when the transaction it was made in rolls back, so that the table keeps
// every record and its index whole.

#include <cstdint>
#include <vector>

#include "engine/base/TFileHandler.h"

namespace korvel {

class TTableFilesAside {
 public:
  // Copies the files whole (the blob file when given); raises when a read fails
  // (nothing is changed then).
  void Take(TFileHandler& data, TFileHandler& index, TFileHandler* blob = nullptr);
  bool Taken() const { return taken_; }
  // Writes the copies back over the files and ends each where it ended; raises when a
  // write fails.
  void PutBack();

 private:
  struct TCopy {
    TFileHandler* file = nullptr;
    std::vector<uint8_t> bytes;
  };
  static void Read(TCopy& copy);
  static void Write(const TCopy& copy);

  TCopy data_;
  TCopy index_;
  TCopy blob_;
  bool taken_ = false;
};

}  // namespace korvel
