#pragma once
// The process-wide cache of collation tables. A collation table holds the 256 byte
// values in the collation order of a (language id, sort id) pair, lowest character
// first; cursors use it for the lowest and highest character of a table's order and
// for the neighbours of a character. Tables are built on first use and kept until
// the cache is freed.

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

namespace korvel {

using CollationTable = std::array<uint8_t, 256>;

// The collation table of a pair: byte order for language 0, otherwise the bytes
// sorted by the locale's character comparison (string sort, ignoring non-spacing
// marks). Characters the locale finds equal keep their byte order, so every
// process builds the same table.
CollationTable BuildCollationTable(uint16_t languageId, uint16_t sortId);

class TLanguageCharMapsList {
 public:
  TLanguageCharMapsList();

  // Copies the pair's table into `table` (256 bytes), building and caching it on
  // first use. The lock is held for the whole look-up, the building included.
  void GetCollationOrder(uint16_t languageId, uint16_t sortId, uint8_t* table);

  // Number of tables cached so far.
  size_t Count() const;

 private:
  struct Entry {
    uint16_t languageId;
    uint16_t sortId;
    CollationTable table;
  };

  mutable std::mutex lock_;
  std::vector<Entry> entries_;
};

// Start and stop of the one process-wide cache (engine initialisation and
// finalisation). Starting twice keeps the running cache.
void CreateLanguageCharMapsList();
void FreeLanguageCharMapsList();

// Fills the 256-byte buffer with the pair's collation table from the process-wide
// cache. No failure of its own: without a running cache the table is built afresh.
void GetLanguageCharMap(uint16_t languageId, uint16_t sortId, uint8_t* table);

}  // namespace korvel
