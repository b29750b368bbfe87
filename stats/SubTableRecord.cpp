#include "stats/SubTableRecord.h"

#include "engine/sql/TKORVELTable.h"
#include "platform/Gbk.h"
#include "platform/dataset/TField.h"
#include "stats/DataTableLayout.h"

namespace stats {
namespace {

struct SubTableFields {
  platform::TField* table = nullptr;
  platform::TField* appendix = nullptr;  // only with appendix columns
  platform::TField* status = nullptr;
};

// Every field is looked up before anything is read or written, so a data table not
// rebuilt after a definition change fails without a half-done save or load.
SubTableFields FindSubTableFields(korvel::TKORVELTable& table, int number, const SubTableSize& size) {
  SubTableFields fields;
  fields.table = table.FieldByName(TableTextFieldName(number));
  if (size.appendixColumns > 0) fields.appendix = table.FieldByName(AppendixFieldName(number));
  fields.status = table.FieldByName(StatusFieldName(number));
  return fields;
}

}  // namespace

SubTableSize ReadSubTableSize(korvel::TKORVELTable& definition) {
  static const std::string kRows = platform::Gbk("表行数"), kColumns = platform::Gbk("表栏数"),
                           kAppendix = platform::Gbk("附表栏数");
  SubTableSize size;
  size.rows = definition.FieldByName(kRows)->AsInteger();
  size.columns = definition.FieldByName(kColumns)->AsInteger();
  size.appendixColumns = definition.FieldByName(kAppendix)->AsInteger();
  return size;
}

namespace {

struct SubTableAt {
  SubTableSize size;
  SubTableFields fields;
};

// The size of the current row of `definition` and its fields in `table`.
SubTableAt FindSubTable(korvel::TKORVELTable& table, korvel::TKORVELTable& definition) {
  static const std::string kNumber = platform::Gbk("编号");
  const int number = definition.FieldByName(kNumber)->AsInteger();
  SubTableAt at;
  at.size = ReadSubTableSize(definition);
  at.fields = FindSubTableFields(table, number, at.size);
  return at;
}

void Save(korvel::TKORVELTable& table, const SubTableAt& at, const TextGrid& appendixGrid, const TextGrid& tableGrid,
          const std::string& remark, std::optional<int> status) {
  const SubTableTexts texts = EncodeSubTable(tableGrid, appendixGrid, remark, at.size);
  table.Edit();
  at.fields.status->SetAsInteger(status.value_or(texts.status));
  at.fields.table->SetAsString(texts.table);
  if (at.fields.appendix) at.fields.appendix->SetAsString(texts.appendix);
  table.Post();
}

}  // namespace

void my_svld(korvel::TKORVELTable& table, korvel::TKORVELTable& definition, bool save, TextGrid& appendixGrid,
             TextGrid& tableGrid, std::string& remark) {
  const SubTableAt at = FindSubTable(table, definition);
  if (save) {
    Save(table, at, appendixGrid, tableGrid, remark, std::nullopt);
    return;
  }
  const std::string appendix = at.fields.appendix ? at.fields.appendix->AsString() : std::string();
  DecodeSubTable(at.fields.table->AsString(), appendix, at.size, tableGrid, appendixGrid, remark);
}

void my_svld(korvel::TKORVELTable& table, korvel::TKORVELTable& definition, bool save, SubTableGrids& grids) {
  my_svld(table, definition, save, grids.StringGrid2, grids.StringGrid1, grids.remark);
}

void SaveSubTable(korvel::TKORVELTable& table, korvel::TKORVELTable& definition, const SubTableGrids& grids,
                  std::optional<int> status) {
  Save(table, FindSubTable(table, definition), grids.StringGrid2, grids.StringGrid1, grids.remark, status);
}

}  // namespace stats
