#pragma once
// PartyStatsFile: the party-statistics data file hzsj.sj as the import reads it. After
// an 8-byte header the file holds one block per unit; a block gives the sub-tables in
// zb order, each as its rows × columns cell values row by row and then its appendix
// values, every value a 10-byte x87 extended number. Sub-table 2 is followed by two
// more values; sub-table 6 is 12 values shorter than its zb sizes say and is read as
// 13 rows of its columns, then 12 rows of 2 values. The next block starts 71008 bytes
// after the end of this one, whichever sub-tables were read.
//
// The file comes from another program and is trusted in nothing: a block whose values
// run past the end of the file is no block.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stats {

// One zb row with the sub-table list's item at the same position.
struct PartySlot {
  int zbNumber = 0;        // the zb row's 编号: the row that takes two more or 12 fewer values
  int rows = 0;            // 表行数
  int columns = 0;         // 表栏数
  int appendixColumns = 0; // 附表栏数
  int chosen = 0;          // the item's number when it is checked and numbered, else 0
};

// What a block gives one chosen sub-table.
struct PartyTableValues {
  int number = 0;        // N of 表N
  std::string cells;     // the cell text, ending with ";"
  std::string appendix;  // the appendix text, ending with "," (empty without appendix)
  bool hasAppendix = false;
};

struct PartyBlock {
  std::vector<PartyTableValues> tables;
  int64_t next = 0;  // where the next block starts
};

class PartyStatsFile {
 public:
  static constexpr int64_t kFirstBlock = 8;
  static constexpr int64_t kBlockGap = 71008;
  static constexpr int64_t kValueBytes = 10;

  explicit PartyStatsFile(std::string bytes) : bytes_(std::move(bytes)) {}
  // The file's contents; nothing when it cannot be read.
  static std::optional<PartyStatsFile> Read(std::string_view winPath);

  int64_t size() const { return static_cast<int64_t>(bytes_.size()); }
  // The chosen sub-tables of the block at `start`; nothing when a value the block
  // needs lies beyond the end of the file.
  std::optional<PartyBlock> ReadBlock(int64_t start, const std::vector<PartySlot>& slots) const;

 private:
  // The text of the value at `index` of the block, or nothing past the end.
  std::optional<std::string> Value(int64_t start, int64_t index) const;
  std::optional<PartyTableValues> ReadTable(int64_t start, int64_t p, const PartySlot& slot) const;

  std::string bytes_;
};

}  // namespace stats
