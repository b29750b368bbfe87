#pragma once
// BlobReadAhead: the blobs and memos of a live result, read when a program asks for
// them rather than with the rows. A program that asks for one usually asks for the
// same column of the next rows too (a copy or an export walks the rows), so the blob
// asked for is read together with those of the rows after it that are not read yet,
// by one statement on their row ids. Only the last stretch read is kept for each
// column, at most kMostRows rows and, after the first blob seen, about kBudgetBytes
// bytes: a walk over a few hundred thousand pictures keeps a few of them at a time,
// in the same buffers.
//
// What was read stands only while the database cannot have changed: any change on the
// connection (a post, another statement, a rollback) or another program's write seen
// since makes the next question read again, so a blob is never older than the
// question asked before it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/access/AccessColumns.h"
#include "platform/access/TADOConnection.h"

namespace platform::access {

class AccessRowStore;

class BlobReadAhead {
 public:
  static constexpr size_t kMostRows = 64;
  static constexpr size_t kBudgetBytes = 1 << 20;

  // Forgets everything read.
  void Reset();
  // The bytes of column `column` (its shape `shape`) of row `row` of `rows`, a value
  // the rows left unread (AccessCell::BlobNotRead); empty for a null. Valid until the
  // next call. Raises "Row cannot be located..." when the row is no longer there.
  std::string_view Read(TADOConnection& connection, const AccessRowStore& rows, size_t row, size_t column,
                        const AccessColumn& shape);

 private:
  struct Stretch {
    std::vector<int64_t> rowids;    // the rows read, in the result's order
    std::vector<uint8_t> found;     // whether each row was there; 2 when it held a value
    std::vector<std::string> bytes; // their values (buffers kept from stretch to stretch)
    size_t nextRows = 1;            // how many rows the next read takes
    TADOConnection::Moment moment;  // when it was read
    bool valid = false;
  };

  void ReadStretch(TADOConnection& connection, const AccessRowStore& rows, size_t row, size_t column,
                   const AccessColumn& shape, Stretch& stretch);

  std::vector<Stretch> stretches_;  // by column
};

}  // namespace platform::access
