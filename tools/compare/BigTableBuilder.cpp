#include "tools/compare/BigTableBuilder.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "platform/access/SqlQuoting.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"
#include "tools/common/CDataOperate.h"
#include "tools/compare/BigTableInsert.h"
#include "tools/compare/BigTableRow.h"
#include "tools/compare/BigTableRules.h"
#include "tools/compare/BigTableSourceUnits.h"
#include "tools/compare/PendingNumbers.h"
#include "tools/compare/QueryNotOpened.h"
#include "tools/compare/RecordInsert.h"
#include "tools/cover_register/BigTableSchema.h"
#include "tools/cover_register/VkqSchema.h"

namespace tools::compare {

using cover_register::BigTableKind;
using cover_register::BigTableName;
using cover_register::TryAddYearDataIndex;
using cover_register::kBigTableFirstCounter;

namespace {

using platform::Gbk;
using Query = platform::access::TADOQuery;

std::string EmptyTargetSql(BigTableKind kind) { return "Select * From " + BigTableName(kind) + " Where 1=0"; }

// One report set's rows and what they are called in the big tables.
struct SourceSet {
  const char* table;       // "Data6"
  const char* statusText;  // UTF-8 source of the GBK status prefix
  const char* side;        // 中央地方
};

}  // namespace

// The build's writes are committed a thousand units at a time: a commit waits for the
// disk, so fewer of them leave the time to the rows, and a batch of a thousand units
// still holds the write lock far shorter than another tool waits for it. The first
// batch also takes the emptying of the tables, the last one the totals. What was
// written is committed also when an error ends the build, so those rows stay.
class BigTableBuilder::Batches {
 public:
  explicit Batches(platform::access::TADOConnection* connection) : connection_(connection) {}
  ~Batches() {
    try {
      Commit();
    } catch (...) {
      // The error that ends the build is the one the user is told.
    }
  }
  void Open() {
    // A failure that ended the transaction by itself (a full disk) leaves the rows
    // after it to a new one, not to being written one by one.
    if (open_ && sqlite3_get_autocommit(connection_->Handle())) {
      connection_->RollbackTrans();
      open_ = false;
    }
    if (open_) return;
    connection_->BeginTrans();
    open_ = true;
  }
  // A full batch is committed as the next unit comes, so the last one takes the totals.
  void BeforeUnit() {
    if (full_) Commit();
    Open();
  }
  void AfterUnit() { full_ = ++units_ % kUnitsPerCommit == 0; }
  void Commit() {
    full_ = false;
    if (!open_) return;
    open_ = false;
    connection_->CommitTrans();
  }

 private:
  static constexpr int kUnitsPerCommit = 1000;
  platform::access::TADOConnection* connection_;
  bool open_ = false;
  bool full_ = false;
  int units_ = 0;
};

namespace {

// The leading fields of the current record of a query on a big table.
void ReadLeadingFields(const Query& record, BuiltBigTableRow& row) {
  row.guid = record.Fields(0)->AsString();
  if (!record.Fields(1)->IsNull()) row.year = record.Fields(1)->AsString();
  if (!record.Fields(2)->IsNull()) row.side = record.Fields(2)->AsString();
  if (!record.Fields(3)->IsNull()) row.number = record.Fields(3)->AsLargeInt();
  row.numberText = record.Fields(3)->AsString();
  row.name = record.Fields(4)->AsString();
}

// Keeps the current record of a query on a big table among the rows built.
void KeepPostedRow(const Query& record, BuiltBigTableRows& rows) {
  BuiltBigTableRow row;
  ReadLeadingFields(record, row);
  const size_t count = static_cast<size_t>(record.FieldCount());
  CounterRow counters;
  counters.values.assign(count, 0);
  counters.held.assign(count, 0);
  for (size_t position = kBigTableFirstCounter; position < count; ++position) {
    const platform::TField* field = record.Fields(static_cast<int>(position));
    if (field->IsNull()) continue;
    counters.values[position] = field->AsInteger();
    counters.held[position] = 1;
  }
  rows.Add(std::move(row), counters);
}

int64_t CounterValue(const Query* row, int position) {
  if (!row) return 0;
  const platform::TField* field = row->Fields(position);
  return field->IsNull() ? 0 : field->AsInteger();
}

}  // namespace

BigTableBuilder::BigTableBuilder(platform::access::TADOConnection* connection, std::string year)
    : connection_(connection), year_(std::move(year)) {}

std::string BigTableSourceSql(const std::string& table, const std::string& year) {
  // The year's rows are read from a derived table: its rows are only read, and the
  // layer reads the texts of a result it cannot edit with its rows, not with one
  // statement per text when the text is asked for. The year table's index on
  // (统计年度, 编号) gives them in number order without a sort.
  const std::string fields = Gbk("编号, 单位, 表1, 表3, 表4, 表5, 表6, 表7, 附表1");
  return "Select " + fields + " From (Select " + fields + " From " + table + Gbk("  Where 统计年度=") +
         platform::access::QuoteText(year) + Gbk(") Order By 编号");
}

void BigTableBuilder::Status(const std::string& text) {
  if (OnStatus) OnStatus(text);
  Step();
}

void BigTableBuilder::Step() {
  if (OnStep) OnStep();
}

bool BigTableBuilder::Run(F1Workbook& book) {
  try {
    {
      Batches batches(connection_);
      BuildBigTables(batches);
      BuildTotalRows(batches);
      batches.Commit();
    }
    Show(book, builtComplete_);
    return true;
  } catch (const QueryNotOpened&) {
    return false;
  } catch (const std::exception& error) {
    tools::CDataOperate::ShowError(platform::Gbk("生成大数表"), error);
    return false;
  }
}

void BigTableBuilder::BuildBigTables() {
  Batches batches(connection_);
  BuildBigTables(batches);
  batches.Commit();
}

void BigTableBuilder::BuildTotalRows() {
  Batches batches(connection_);
  BuildTotalRows(batches);
  batches.Commit();
}

void BigTableBuilder::BuildBigTables(Batches& batches) {
  Status(Gbk("请稍后，准备读取数据..."));
  for (BuiltBigTableRows& rows : built_) rows.Clear();
  // A working file made before the year tables' index gets it here, before the first
  // write, so that the units are read in number order without a sort.
  for (const char* set : {"6", "31"}) TryAddYearDataIndex(*connection_, set);
  batches.Open();
  const bool lxDeleted = tools::CDataOperate::ExecuteSql(connection_, "Delete From " + BigTableName(BigTableKind::LX));
  const bool txDeleted = tools::CDataOperate::ExecuteSql(connection_, "Delete From " + BigTableName(BigTableKind::TX));
  std::unique_ptr<Query> lx = OpenOrStop(connection_, EmptyTargetSql(BigTableKind::LX));
  std::unique_ptr<Query> tx = OpenOrStop(connection_, EmptyTargetSql(BigTableKind::TX));
  // Each unit's rows are made on the two records and inserted from them; the counters
  // of tables whose fields are as the tables are made (BigTableInsert::Fits) are bound
  // to the insert straight, the others go through the record's fields.
  RecordInsert lxInsert(connection_, BigTableName(BigTableKind::LX), *lx);
  RecordInsert txInsert(connection_, BigTableName(BigTableKind::TX), *tx);
  BigTableInsert lxDirect(connection_, BigTableName(BigTableKind::LX), *lx);
  BigTableInsert txDirect(connection_, BigTableName(BigTableKind::TX), *tx);
  const bool direct = lxDirect.Fits() && txDirect.Fits();
  builtComplete_ = lxDeleted && txDeleted && direct;
  BigTableCounters lxCounters(*lx), txCounters(*tx);
  const std::string branchesName = Gbk("离退休干部党支部数");
  platform::TField* branches = lx->FindField(branchesName);
  // Where the count is among the counters; a table without its field fails at the first unit.
  const int branchesAt = branches ? branches->Index() : 0;
  const SourceSet sets[] = {{"Data6", "正在读取离休大数表：", "中央党群"}, {"Data31", "正在读取退休大数表：", "地方党群"}};
  for (const SourceSet& set : sets) {
    const std::string side = Gbk(set.side);
    // A unit's status text, the write it opens and its leading fields on a new record.
    std::string guid;
    auto startUnit = [&](const std::string& number, const std::string& name) {
      Status(Gbk(set.statusText) + number + " " + name);
      guid = tools::CDataOperate::NewGuidString();
      batches.BeforeUnit();
    };
    auto appendUnit = [&](Query& target, const std::string& number, const std::string& name) {
      target.Append();
      target.Fields(0)->SetAsString(guid);
      target.Fields(1)->SetAsString(year_);
      target.Fields(2)->SetAsString(side);
      target.Fields(3)->SetAsString(number);
      target.Fields(4)->SetAsString(name);
    };
    const std::string sourceSql = BigTableSourceSql(set.table, year_);
    if (!direct) {
      std::unique_ptr<Query> source = OpenOrStop(connection_, sourceSql);
      BigTableSourceHeld held;
      for (source->First(); !source->Eof(); source->Next()) {
        const BigTableSourceTexts texts = RecordTexts(*source, held);
        startUnit(held[kSourceNumber], held[kSourceName]);
        appendUnit(*lx, held[kSourceNumber], held[kSourceName]);
        AddLxTexts(texts, lxCounters);
        lxCounters.Write();
        if (!branches) branches = lx->FieldByName(branchesName);  // the table's error
        SetFirstCellText(*branches, texts[kSourceAppendix1]);
        lxInsert.Run();
        lx->Cancel();
        appendUnit(*tx, held[kSourceNumber], held[kSourceName]);
        AddTxTexts(texts, txCounters);
        txCounters.Write();
        txInsert.Run();
        tx->Cancel();
        batches.AfterUnit();
      }
      continue;
    }
    // The rows are bound straight from the units' sums, each unit's errors raised where
    // summing its texts on the record raised them.
    BigTableSourceUnitList units = ReadBigTableSourceUnits(*connection_, sourceSql, lxCounters, txCounters);
    // Room for the totals row too.
    for (BigTableKind kind : {BigTableKind::LX, BigTableKind::TX}) Built(kind).Reserve(units.size() + 1);
    auto insertUnit = [&](Query& record, BigTableInsert& insert, WholeNumbersRow& numbers, BigTableKind kind) {
      insert.Run(numbers);
      BuiltBigTableRow row;
      ReadLeadingFields(record, row);
      Built(kind).Add(std::move(row), std::move(numbers));
    };
    for (BigTableSourceUnit& unit : units) {
      startUnit(unit.number, unit.name);
      appendUnit(*lx, unit.number, unit.name);
      if (unit.lxError) std::rethrow_exception(unit.lxError);
      if (!branches) branches = lx->FieldByName(branchesName);  // the table's error
      SetFirstCellText(*branches, unit.branches);
      // The branches' count is set as a text over what the counters gave its field.
      if (branchesAt >= kBigTableFirstCounter) {
        const size_t place = BuiltBigTableRows::SheetPlace(branchesAt);
        if (branches->IsNull())
          unit.lx.Clear(place);
        else
          unit.lx.Set(place, branches->AsInteger());
      }
      insertUnit(*lx, lxDirect, unit.lx, BigTableKind::LX);
      lx->Cancel();
      appendUnit(*tx, unit.number, unit.name);
      if (unit.txError) std::rethrow_exception(unit.txError);
      insertUnit(*tx, txDirect, unit.tx, BigTableKind::TX);
      tx->Cancel();
      batches.AfterUnit();
    }
  }
  Status("");
}

void BigTableBuilder::BuildTotalRows(Batches& batches) {
  batches.Open();
  const std::string guid = tools::CDataOperate::NewGuidString();
  struct Totals {
    BigTableKind kind;
    const char* statusText;
    const char* centralCondition;
  };
  // The two tables' central conditions differ by one blank, as the statements always had.
  const Totals tables[] = {
      {BigTableKind::LX, "正在读取离休大数表：统计汇总...", " and 中央地方='中央党群'  and 单位名称='统计汇总' "},
      {BigTableKind::TX, "正在读取退休大数表：统计汇总...", " and 中央地方='中央党群' and 单位名称='统计汇总' "}};
  for (const Totals& totals : tables) {
    Status(Gbk(totals.statusText));
    const std::string table = BigTableName(totals.kind);
    std::unique_ptr<Query> target = OpenOrStop(connection_, EmptyTargetSql(totals.kind));
    // The two sides' summary units, as the statements below find them.
    std::optional<std::array<SummaryUnit, 2>> built = BuiltSummaryUnits(totals.kind, *target);
    std::unique_ptr<Query> central, local;
    if (!built) {
      const std::string yearRows = "Select * From " + table + Gbk(" Where 统计年度=") + platform::access::QuoteText(year_);
      central = OpenOrStop(connection_, yearRows + Gbk(totals.centralCondition));
      local = OpenOrStop(connection_, yearRows + Gbk(" and 中央地方='地方党群' and 单位名称='统计汇总' "));
    }
    const Query* centralRow = !central || central->Eof() ? nullptr : central.get();
    const Query* localRow = !local || local->Eof() ? nullptr : local.get();
    const auto counter = [&](int position) -> int64_t {
      if (built) return (*built)[0].Counter(position) + (*built)[1].Counter(position);
      return CounterValue(centralRow, position) + CounterValue(localRow, position);
    };
    target->Append();
    target->Fields(0)->SetAsString(guid);
    target->Fields(1)->SetAsString(year_);
    target->Fields(2)->SetAsString("");
    target->Fields(3)->SetAsInteger(0);
    target->Fields(4)->SetAsString(Gbk("统计汇总"));
    for (int position = kBigTableFirstCounter; position < target->FieldCount(); ++position)
      target->Fields(position)->SetAsInteger(static_cast<int32_t>(counter(position)));
    target->Post();
    if (builtComplete_) KeepPostedRow(*target, Built(totals.kind));
    if (built) {
      // Each unit by its myGuid, which no other row of the table has.
      for (const SummaryUnit& unit : *built) {
        if (!unit.found) continue;
        connection_->Execute("Delete From " + table + " Where myGuid=" + platform::access::QuoteText(unit.guid));
        builtComplete_ = Built(totals.kind).Drop(unit.guid);
      }
      continue;
    }
    for (Query* summary : {centralRow ? central.get() : nullptr, localRow ? local.get() : nullptr}) {
      if (!summary) continue;
      const std::string summaryGuid = summary->Fields(0)->AsString();
      summary->Delete();
      if (builtComplete_) builtComplete_ = Built(totals.kind).Drop(summaryGuid);
    }
  }
  Status("");
}

std::optional<std::array<BigTableBuilder::SummaryUnit, 2>> BigTableBuilder::BuiltSummaryUnits(BigTableKind kind,
                                                                                              const Query& target) {
  // The rows built are the table's rows, and the statements compare texts as they
  // are stored: where the year, side and name fields are texts.
  if (!builtComplete_) return std::nullopt;
  for (const int position : {1, 2, 4}) {
    const platform::TFieldType type = target.Fields(position)->DataType();
    if (type != platform::ftString && type != platform::ftWideString) return std::nullopt;
  }
  std::array<SummaryUnit, 2> units;
  const char* const sides[] = {"中央党群", "地方党群"};
  for (size_t side = 0; side < 2; ++side) {
    const std::optional<const BuiltBigTableRow*> row = Built(kind).OnlyRowOf(year_, Gbk(sides[side]), Gbk("统计汇总"));
    if (!row) return std::nullopt;
    if (!*row) continue;
    if (Built(kind).GuidCount((*row)->guid) != 1) return std::nullopt;
    SummaryUnit& unit = units[side];
    unit.found = true;
    unit.guid = (*row)->guid;
    unit.counters.resize(static_cast<size_t>(target.FieldCount()));
    for (int position = kBigTableFirstCounter; position < target.FieldCount(); ++position)
      unit.counters[static_cast<size_t>(position)] = Built(kind).Counter(**row, position);
  }
  return units;
}

void BigTableBuilder::ShowBigTables(F1Workbook& book) { Show(book, false); }

void BigTableBuilder::ShowUnit(F1Workbook& book, int row, const std::string& number, const std::string& name) {
  Status(number + " " + name);
  book.SetTextRC(row, 1, number);
  book.SetTextRC(row, 2, name);
}

void BigTableBuilder::Show(F1Workbook& book, bool fromBuilt) {
  for (BigTableKind kind : {BigTableKind::LX, BigTableKind::TX}) {
    book.SetSheet(kind == BigTableKind::LX ? 1 : 2);
    book.SetTextRC(1, 1, Gbk("统计年度：") + year_);
    // A field at position p shows in column p - 2.
    const auto built = fromBuilt ? Built(kind).InSheetOrder() : std::nullopt;
    if (built) {
      const int fieldCount = Built(kind).FieldCount();
      int row = 4;
      for (const BuiltBigTableRow* unit : *built) {
        ShowUnit(book, row, unit->numberText, unit->name);
        book.SetNumbersRow(row++, Built(kind).TakeSheetNumbers(*unit));
        for (int position = kBigTableFirstCounter; position < fieldCount; ++position) Step();
      }
      continue;
    }
    std::unique_ptr<Query> rows =
        OpenOrStop(connection_, "Select * From " + BigTableName(kind) + Gbk(" Where 统计年度=") +
                              platform::access::QuoteText(year_) + Gbk(" Order By 中央地方, 单位序号"));
    int row = 4;
    for (rows->First(); !rows->Eof(); rows->Next(), ++row) {
      ShowUnit(book, row, rows->Fields(3)->AsString(), rows->Fields(4)->AsString());
      for (int position = kBigTableFirstCounter; position < rows->FieldCount(); ++position) {
        const platform::TField* field = rows->Fields(position);
        if (!field->IsNull()) book.SetNumberRC(row, position - 2, field->AsInteger());
        Step();
      }
    }
  }
  Status(Gbk("完成"));
}

}  // namespace tools::compare
