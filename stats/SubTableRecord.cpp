/*
 * Binds the text form of a sub-table to the fields of a record: names are built from the
 * sub-table's number, sizes come from the definition row, and EncodeSubTable and DecodeSubTable do
 * the conversion. Saving looks up the fields, enters edit state, puts the texts and posts;
 * PutSubTable does only the lookup and the put, leaving edit state and post to its caller. Loading
 * only reads the record. All of them work on the current row of the tables they are given.
 */
#include "stats/SubTableRecord.h"

#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"
#include "stats/DataTableLayout.h"
#include "stats/KeptFieldIndex.h"

namespace stats {
namespace {

struct SubTableFields {
  platform::TField* table = nullptr;
  platform::TField* appendix = nullptr;  // only with appendix columns
  platform::TField* status = nullptr;
};

// Every field is looked up before anything is read or written, so a data table not
// rebuilt after a definition change fails without a half-done save or load.
// `kept`, when given, finds them at the positions they had before.
SubTableFields FindSubTableFields(korvel::TKORVELTable& table, int number, const SubTableSize& size,
                                  KeptFieldIndex* kept = nullptr) {
  // One lookup for both callers: through the kept positions when there are some, by name
  // otherwise. Both the pointer and the table must outlive the lambda's use, which ends with this
  // function.
  const auto field = [&table, kept](const std::string& name) {
    return kept ? kept->Field(table, name) : table.FieldByName(name);
  };
  SubTableFields fields;
  fields.table = field(TableTextFieldName(number));
  // The appendix pointer stays null for a sub-table without appendix columns, and later steps test
  // that pointer instead of the size. Such a data table therefore need not have the field.
  if (size.appendixColumns > 0) fields.appendix = field(AppendixFieldName(number));
  fields.status = field(StatusFieldName(number));
  return fields;
}

}  // namespace

namespace {

SubTableSize ReadSubTableSizeOf(korvel::TKORVELTable& definition, KeptFieldIndex* kept) {
  // Converted to GBK once and kept, as sizes may be read for many sub-tables in a row.
  static const std::string kRows = platform::Gbk("表行数"), kColumns = platform::Gbk("表栏数"),
                           kAppendix = platform::Gbk("附表栏数");
  const auto field = [&definition, kept](const std::string& name) {
    return kept ? kept->Field(definition, name) : definition.FieldByName(name);
  };
  SubTableSize size;
  size.rows = field(kRows)->AsInteger();
  size.columns = field(kColumns)->AsInteger();
  size.appendixColumns = field(kAppendix)->AsInteger();
  return size;
}

}  // namespace

SubTableSize ReadSubTableSize(korvel::TKORVELTable& definition) { return ReadSubTableSizeOf(definition, nullptr); }

SubTableSize ReadSubTableSize(korvel::TKORVELTable& definition, KeptFieldIndex& definitionFields) {
  return ReadSubTableSizeOf(definition, &definitionFields);
}

namespace {

// Needs a record already in edit state. The texts are built before the first field is set, and the
// status follows from the cells unless the caller gives one: a grid with one filled cell gives 9,
// but a passed 3 is stored as 3.
void Put(const SubTableFields& fields, const SubTableSize& size, const TextGrid& appendixGrid,
         const TextGrid& tableGrid, const std::string& remark, std::optional<int> status) {
  const SubTableTexts texts = EncodeSubTable(tableGrid, appendixGrid, remark, size);
  fields.status->SetAsInteger(status.value_or(texts.status));
  fields.table->SetAsString(texts.table);
  if (fields.appendix) fields.appendix->SetAsString(texts.appendix);
}

void Save(korvel::TKORVELTable& table, int number, const SubTableSize& size, const TextGrid& appendixGrid,
          const TextGrid& tableGrid, const std::string& remark) {
  // Looked up before Edit, so a missing field raises its error while the record is still in browse
  // state and no edit has to be undone.
  const SubTableFields fields = FindSubTableFields(table, number, size);
  table.Edit();
  Put(fields, size, appendixGrid, tableGrid, remark, std::nullopt);
  table.Post();
}

void Load(korvel::TKORVELTable& table, int number, const SubTableSize& size, TextGrid& appendixGrid,
          TextGrid& tableGrid, std::string& remark, KeptFieldIndex* kept = nullptr) {
  const SubTableFields fields = FindSubTableFields(table, number, size, kept);
  // Without appendix columns the decoder gets an empty text, from which it takes no cells.
  const std::string appendix = fields.appendix ? fields.appendix->AsString() : std::string();
  DecodeSubTable(fields.table->AsString(), appendix, size, tableGrid, appendixGrid, remark);
}

}  // namespace

int SubTableNumber(korvel::TKORVELTable& definition) {
  static const std::string kNumber = platform::Gbk("编号");
  return definition.FieldByName(kNumber)->AsInteger();
}

// Number and size are read from the definition's current row on each call, so moving that table
// between a load and a save would write the grids under another sub-table's fields.
void my_svld(korvel::TKORVELTable& table, korvel::TKORVELTable& definition, bool save, TextGrid& appendixGrid,
             TextGrid& tableGrid, std::string& remark) {
  const int number = SubTableNumber(definition);
  const SubTableSize size = ReadSubTableSize(definition);
  if (save) Save(table, number, size, appendixGrid, tableGrid, remark);
  else Load(table, number, size, appendixGrid, tableGrid, remark);
}

void my_svld(korvel::TKORVELTable& table, korvel::TKORVELTable& definition, bool save, SubTableGrids& grids) {
  // The appendix grid goes before the table grid in this parameter order. Both have the same type,
  // so swapping them would compile and store each in the other's field.
  my_svld(table, definition, save, grids.StringGrid2, grids.StringGrid1, grids.remark);
}

void LoadSubTable(korvel::TKORVELTable& table, int number, const SubTableSize& size, SubTableGrids& grids) {
  Load(table, number, size, grids.StringGrid2, grids.StringGrid1, grids.remark);
}

// The kept index is used for the data table's fields alone; the size is already in hand, so no
// definition row is read.
void LoadSubTable(korvel::TKORVELTable& table, int number, const SubTableSize& size, SubTableGrids& grids,
                  KeptFieldIndex& tableFields) {
  Load(table, number, size, grids.StringGrid2, grids.StringGrid1, grids.remark, &tableFields);
}

void PutSubTable(korvel::TKORVELTable& table, int number, const SubTableSize& size, const SubTableGrids& grids,
                 std::optional<int> status) {
  // All the fields are found before the first is set, so a missing one leaves the caller's open
  // edit without a part of this sub-table.
  Put(FindSubTableFields(table, number, size), size, grids.StringGrid2, grids.StringGrid1, grids.remark, status);
}

}  // namespace stats
