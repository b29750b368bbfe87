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

void my_svld(korvel::TKORVELTable& table, korvel::TKORVELTable& definition, bool save, TextGrid& appendixGrid,
             TextGrid& tableGrid, std::string& remark) {
  static const std::string kNumber = platform::Gbk("编号");
  const int number = definition.FieldByName(kNumber)->AsInteger();
  const SubTableSize size = ReadSubTableSize(definition);
  const SubTableFields fields = FindSubTableFields(table, number, size);
  if (!save) {
    const std::string appendix = fields.appendix ? fields.appendix->AsString() : std::string();
    DecodeSubTable(fields.table->AsString(), appendix, size, tableGrid, appendixGrid, remark);
    return;
  }
  const SubTableTexts texts = EncodeSubTable(tableGrid, appendixGrid, remark, size);
  table.Edit();
  fields.status->SetAsInteger(texts.status);
  fields.table->SetAsString(texts.table);
  if (fields.appendix) fields.appendix->SetAsString(texts.appendix);
  table.Post();
}

void my_svld(korvel::TKORVELTable& table, korvel::TKORVELTable& definition, bool save, SubTableGrids& grids) {
  my_svld(table, definition, save, grids.StringGrid2, grids.StringGrid1, grids.remark);
}

}  // namespace stats
