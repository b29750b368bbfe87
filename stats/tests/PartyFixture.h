#pragma once
// Report sets shaped for the party-statistics file and the files themselves: set 5
// has sub-tables 1 to 7 (1: 2 × 2 with one appendix cell, 2: 1 × 2 followed by its
// two extra values, 3: 1 × 1 with one appendix cell, 4 and 5: 1 × 1, 6: 25 × 3 with
// one appendix cell, read as 13 rows of 3 and 12 of 2, 7: 1 × 2), so a block holds
// 79 values. Value i of block b is (b + 1) × 1000 + i; the 71008 bytes between two
// blocks hold 9999, which shows up wherever a block is read from a wrong offset.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "stats/tests/DbaseFileFixture.h"
#include "stats/tests/ExchangeFixture.h"

namespace stats::fixtures {

constexpr int kPartySet = 5;
constexpr int kPartyBlockValues = 79;
constexpr int kPartyGapBytes = 71008;

// The 10-byte extended form of a double (exact: a double's 53 bits fit).
inline std::string X87Of(double value) {
  std::string bytes(10, '\0');
  if (value == 0) return bytes;
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);
  const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
  for (int i = 0; i < 8; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(mantissa >> (8 * i));
  const int top = (value < 0 ? 0x8000 : 0) | (exponent - 1 + 16383);
  bytes[8] = static_cast<char>(top & 0xFF);
  bytes[9] = static_cast<char>(top >> 8);
  return bytes;
}

class PartyFixture : public ExchangeFixture {
 protected:
  struct Shape {
    int number, rows, columns, appendix;
  };

  // Makes set 5 of B with the party shapes and makes it current.
  void MakePartySet() {
    const std::vector<Shape> shapes = {{1, 2, 2, 1}, {2, 1, 2, 0}, {3, 1, 1, 1}, {4, 1, 1, 0},
                                       {5, 1, 1, 0}, {6, 25, 3, 1}, {7, 1, 2, 0}};
    std::vector<BdyRow> rows;
    for (const Shape& shape : shapes) {
      BdyRow row;
      row.Text(BdySection::Title) = platform::Gbk("表") + std::to_string(shape.number);
      row.dataRows = shape.rows;
      row.dataColumns = shape.columns;
      row.appendixColumns = shape.appendix;
      rows.push_back(row);
    }
    MakeSetOf(*b, kPartySet, rows);
  }

  // hzsj.sj with `blocks` blocks, the last followed by `tail` bytes of its gap.
  static std::string PartyFile(int blocks, size_t tail = kPartyGapBytes) {
    std::string bytes = "HZSJ0001";
    std::string gap;
    for (int i = 0; i < kPartyGapBytes / 10; ++i) gap += X87Of(9999);
    gap.resize(kPartyGapBytes, '\0');
    for (int block = 0; block < blocks; ++block) {
      for (int i = 0; i < kPartyBlockValues; ++i) bytes += X87Of((block + 1) * 1000 + i);
      bytes += block + 1 < blocks ? gap : gap.substr(0, tail);
    }
    return bytes;
  }
  void WritePartyFile(const std::string& bytes) const { folderB.WriteText("public/hzsj.sj", bytes); }

  struct PartyUnitRecord {
    std::string code, name, sequence;
  };
  void WriteUnitList(const std::vector<PartyUnitRecord>& units, uint8_t version = 3) const {
    std::vector<DbaseRecord> records;
    for (const PartyUnitRecord& unit : units) records.push_back({{unit.name, unit.code, unit.sequence}});
    folderB.WriteText("public/dwbm.dbf", DbaseFile({{"DW", 20}, {"DWBM", 8}, {"XH", 3}}, records, version));
  }

  // The expected texts of block `block`'s sub-table 6 and 7, value by value.
  static std::string Value(int block, int index) { return std::to_string((block + 1) * 1000 + index); }
  static std::string SixCells(int block) {
    std::string text = Value(block, 13);
    int index = 14;
    for (int i = 1; i < 39; ++i) text += (i % 3 == 0 ? ";" : ",") + Value(block, index++);
    for (int i = 0; i < 24; ++i) text += (i % 2 == 0 ? ";" : ",") + Value(block, index++);
    return text + ",0;";
  }

  // The items of the sub-table list with the given numbers checked.
  static std::vector<CheckItem> SubTableItems(const std::vector<int>& checked) {
    std::vector<CheckItem> items;
    for (int number = 1; number <= 7; ++number)
      items.push_back({std::to_string(number) + "." + platform::Gbk("表") + std::to_string(number),
                       std::find(checked.begin(), checked.end(), number) != checked.end()});
    return items;
  }
};

}  // namespace stats::fixtures
