#include "tools/compare/BigTableSourceUnits.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/access/AccessRowReader.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TFieldType.h"
#include "platform/text/Gbk.h"
#include "platform/text/NumberText.h"
#include "tools/common/CDataOperate.h"
#include "tools/compare/BigTableRow.h"
#include "tools/compare/BuiltBigTableRows.h"
#include "tools/compare/QueryNotOpened.h"

namespace tools::compare {

namespace {

using platform::access::AccessCell;
using platform::access::AccessColumn;

// Sums one row's texts (`add`) into its sheet numbers; false, with the error kept,
// where summing raised one.
template <typename Add>
bool SumRow(Add&& add, BigTableCounters& counters, CounterRow& taken, WholeNumbersRow& numbers,
            std::exception_ptr& error) {
  try {
    add();
  } catch (...) {
    error = std::current_exception();
    return false;
  }
  counters.Take(taken);
  numbers = BuiltBigTableRows::SheetNumbers(taken);
  return true;
}

// A unit's fields and the counters of its two rows, summed as the build sums them.
BigTableSourceUnit SumUnit(const BigTableSourceTexts& texts, BigTableCounters& lx, BigTableCounters& tx,
                           CounterRow& taken) {
  BigTableSourceUnit unit;
  unit.number = texts[kSourceNumber];
  unit.name = texts[kSourceName];
  unit.branches = texts[kSourceAppendix1].substr(0, texts[kSourceAppendix1].find(','));
  if (SumRow([&] { AddLxTexts(texts, lx); }, lx, taken, unit.lx, unit.lxError))
    SumRow([&] { AddTxTexts(texts, tx); }, tx, taken, unit.tx, unit.txError);
  return unit;
}

bool Failed(const BigTableSourceUnit& unit) { return unit.lxError || unit.txError; }

// Whether the source's columns are those the working file makes: 编号 a long integer,
// 单位 a text field, the table texts memos.
bool ColumnsAsMade(const std::vector<AccessColumn>& columns) {
  if (columns.size() != kBigTableSourceFields || columns[kSourceNumber].type != platform::ftInteger) return false;
  const platform::TFieldType name = columns[kSourceName].type;
  if (name != platform::ftWideString && name != platform::ftString) return false;
  for (size_t field = kSourceTable1; field < columns.size(); ++field)
    if (columns[field].type != platform::ftMemo) return false;
  return true;
}

// A cell's text as the field of its column reads it, where that is the cell as stored
// (a null reads as ""): nothing for any other cell.
std::optional<std::string_view> TextAsStored(const AccessCell& cell, const AccessColumn& column, std::string& digits) {
  if (cell.kind == AccessCell::Null) return std::string_view();
  if (column.type == platform::ftInteger) {
    if (cell.kind != AccessCell::Integer || cell.integer < INT32_MIN || cell.integer > INT32_MAX) return std::nullopt;
    digits = platform::IntToText(cell.integer);
    return std::string_view(digits);
  }
  // A text field ends its text at a zero byte and cuts one longer than it holds.
  if (cell.kind != AccessCell::Text || std::memchr(cell.bytes.data(), 0, cell.bytes.size())) return std::nullopt;
  if (column.type != platform::ftMemo &&
      cell.bytes.size() >= static_cast<size_t>(platform::FieldDataSize(column.type, column.size)))
    return std::nullopt;
  return std::string_view(cell.bytes);
}

// Reads the units from cells as stored; false at the first cell that is not read so.
bool ReadAsStored(platform::access::AccessRowReader& reader, BigTableCounters& lx, BigTableCounters& tx,
                  BigTableSourceUnitList& units) {
  const std::vector<AccessColumn>& columns = reader.Columns();
  if (!ColumnsAsMade(columns)) return false;
  CounterRow taken;
  BigTableSourceTexts texts;
  std::string digits;
  while (reader.Next()) {
    for (size_t field = 0; field < texts.size(); ++field) {
      const std::optional<std::string_view> text = TextAsStored(reader.Cell(field), columns[field], digits);
      if (!text) return false;
      texts[field] = *text;
    }
    units.push_back(SumUnit(texts, lx, tx, taken));
    if (Failed(units.back())) break;
  }
  return true;
}

}  // namespace

BigTableSourceTexts RecordTexts(const platform::TDataSet& source, BigTableSourceHeld& held) {
  BigTableSourceTexts texts;
  for (size_t field = 0; field < held.size(); ++field) {
    held[field] = source.Fields(static_cast<int>(field))->AsString();
    texts[field] = held[field];
  }
  return texts;
}

void AddLxTexts(const BigTableSourceTexts& texts, BigTableCounters& lx) {
  lx.AddTableText(texts[kSourceTable1], 170);
  for (const int table : {kSourceTable3, kSourceTable4, kSourceTable5}) lx.AddTableText(texts[table], 5);
}

void AddTxTexts(const BigTableSourceTexts& texts, BigTableCounters& tx) {
  tx.AddTableText(texts[kSourceTable7], 5);
  tx.AddTable6Text(texts[kSourceTable6], 122);
}

BigTableSourceUnitList ReadBigTableSourceUnits(platform::access::TADOConnection& connection,
                                                        const std::string& sql, BigTableCounters& lx,
                                                        BigTableCounters& tx) {
  BigTableSourceUnitList units;
  try {
    platform::access::AccessRowReader reader(connection, sql);
    if (ReadAsStored(reader, lx, tx, units)) return units;
  } catch (const std::exception& error) {
    // As a query that does not open: it reads all its rows at the open.
    tools::CDataOperate::ShowError(platform::Gbk("读取数据"), error);
    throw QueryNotOpened{};
  }
  units.clear();
  std::unique_ptr<platform::access::TADOQuery> source = OpenOrStop(&connection, sql);
  CounterRow taken;
  BigTableSourceHeld held;
  for (source->First(); !source->Eof(); source->Next()) {
    units.push_back(SumUnit(RecordTexts(*source, held), lx, tx, taken));
    if (Failed(units.back())) break;
  }
  return units;
}

}  // namespace tools::compare
