/*
 * Copies a few fields of the current row of each table into plain structs, so the caller must have
 * put the table on the wanted row first. The sub-table's dimensions come through ReadSubTableSize,
 * which keeps their field names in one place.
 */
#include "stats/SubTableLookRecord.h"

#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"
#include "stats/SubTableRecord.h"

namespace stats {
namespace {

// Field names are written here as UTF-8 but looked up in GBK, so each one is converted before the
// lookup.
std::string Text(korvel::TKORVELTable& table, const char* utf8Name) {
  return table.FieldByName(platform::Gbk(utf8Name))->AsString();
}

}  // namespace

SubTableLook ReadSubTableLook(korvel::TKORVELTable& zb) {
  SubTableLook look;
  look.number = zb.FieldByName(platform::Gbk("编号"))->AsInteger();
  look.title = Text(zb, "表名");
  look.heads = Text(zb, "宾栏");
  look.stubs = Text(zb, "主栏");
  look.notes = Text(zb, "注释");
  const SubTableSize size = ReadSubTableSize(zb);
  look.rows = size.rows;
  look.columns = size.columns;
  look.appendixColumns = size.appendixColumns;
  return look;
}

CaptionUnit ReadCaptionUnit(korvel::TKORVELTable& data) {
  CaptionUnit unit;
  unit.number = data.FieldByName(platform::Gbk("编号"))->AsInteger();
  unit.name = Text(data, "单位");
  unit.reporter = Text(data, "填报人");
  unit.telephone = Text(data, "电话号码");
  return unit;
}

}  // namespace stats
