#pragma once
// How a unit's sub-table texts (cells separated by ",", rows ended by ";") fill the
// counters of its big-table row. Both rules work on the dataset's current record and
// address fields by position; a cell's value is the whole number of its leading
// digits (0 for an empty cell). A field that is still null takes the value, one that
// holds a value adds it, so texts written from the same base are summed and every
// cell that exists writes at least 0. A cell beyond the last field raises the
// dataset's field-index error.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/dataset/TDataSet.h"

namespace tools::compare {

// Rule A: cell c of row r, a row of n cells, goes to the field at base + c + n × r;
// each row is placed by its own length, so rows of equal length lie row after row.
void AddTableTextToFields(platform::TDataSet& data, std::string_view text, int base);

// Rule B: of each row r only the cells 0, 1, 11 and 14, into the fields base + 4r to
// base + 4r + 3; a short row fills only the fields whose cells it has.
void AddTable6TextToFields(platform::TDataSet& data, std::string_view text, int base);

// A row of a table text read in place: its index, its first cell and its cells.
struct PlainRow {
  size_t r, first, count;
};

// The counters of one big-table row by field position, as a new record's fields hold
// them after the texts are written: a 32-bit whole number where `held`, null elsewhere.
struct CounterRow {
  std::vector<int32_t> values;
  std::vector<uint8_t> held;
};

// The counters of one record made from several texts: each text's cells are summed
// by field position under rule A or B, and Write adds the sums to the fields at once,
// as the texts written one after another add them (with the fields' 32-bit
// wrap-around), so a record takes one write per field, not one per cell.
class BigTableCounters {
 public:
  explicit BigTableCounters(platform::TDataSet& record);
  void AddTableText(std::string_view text, int base);   // rule A
  void AddTable6Text(std::string_view text, int base);  // rule B
  // Adds the sums to the fields and starts again from none.
  void Write();
  // What Write would leave in the fields of a record whose fields were all null, one
  // place per field of the record; starts again from none.
  void Take(CounterRow& row);

 private:
  // Adds `count` values to the sums of the fields from position `first` on; raises the
  // field-index error when one of those is no field.
  void AddRow(int first, const int32_t* values, size_t count);

  struct Sum {
    uint32_t value = 0;
    bool touched = false;
  };
  platform::TDataSet& record_;
  std::vector<Sum> sums_;
  // A text's cells' values and rows as read in place, kept for the next text.
  std::vector<int32_t> values_;
  std::vector<PlainRow> rows_;
};

// The party branches' count of an 附表1 text: the text up to its first "," (the whole
// text without one), written into the field as it stands, so a text that is no
// whole number raises the conversion error and an empty one leaves the field null.
void SetFirstCellText(platform::TField& field, std::string_view text);

}  // namespace tools::compare
