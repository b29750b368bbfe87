/*
 * Creates the definition table and copies one definition between its current row and a BdyRow,
 * matching fields by name. Text sections are walked by their BdySection index, while whole numbers
 * go through a small table of field names and member pointers. Reading and storing both work on
 * the row the caller has already positioned; neither moves the cursor.
 */
#include "stats/ZbTable.h"

#include <filesystem>

#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"

namespace stats {
namespace {

struct CountField {
  const char* name;
  int BdyRow::*value;
};
const CountField kCountFields[] = {
    {"页行数", &BdyRow::pageRows},     {"页栏数", &BdyRow::pageColumns},
    {"表行数", &BdyRow::dataRows},     {"表栏数", &BdyRow::dataColumns},
    {"附表栏数", &BdyRow::appendixColumns},
};

// The page sizes are sections of the definition but ftWord fields of the table, so the text loops
// skip them and kCountFields carries them as integers.
bool IsPageSection(size_t i) {
  return static_cast<BdySection>(i) == BdySection::PageRows || static_cast<BdySection>(i) == BdySection::PageColumns;
}

}  // namespace

void CreateZbTable(korvel::TKORVELTable& zb, const std::string& exeDir, const std::string& setNo) {
  using namespace platform;
  const std::string folder = exeDir + "data\\" + setNo + "\\";
  std::filesystem::create_directories(WinPathToLinux(ExcludeTrailingBackslash(folder)));
  zb.Close();
  zb.SetDatabaseName(folder);
  zb.SetTableName("zb");
  // Definitions left from an earlier use of the same table object would otherwise stay in front of
  // the new ones.
  zb.FieldDefs().Clear();
  zb.IndexDefs().Clear();
  const struct {
    const char* name;
    TFieldType type;
    int size;
  } kFields[] = {
      {"编号", ftWord, 0},   {"表名", ftString, 70}, {"页行数", ftWord, 0}, {"页栏数", ftWord, 0},
      {"宾栏", ftMemo, 0},   {"主栏", ftMemo, 0},    {"行校核", ftMemo, 0}, {"列校核", ftMemo, 0},
      {"行列校", ftMemo, 0}, {"表间校", ftMemo, 0},  {"注释", ftMemo, 0},   {"算法", ftMemo, 0},
      {"行算法", ftMemo, 0}, {"列算法", ftMemo, 0},  {"表行数", ftWord, 0}, {"表栏数", ftWord, 0},
      {"附表栏数", ftWord, 0}, {"选择标志", ftBoolean, 0},
  };
  for (const auto& field : kFields) zb.FieldDefs().Add(Gbk(field.name), field.type, field.size);
  zb.IndexDefs().Add("", Gbk("编号"), ixPrimary | ixUnique);
  zb.CreateTable();
  zb.Open();
}

BdyRow ReadZbRow(korvel::TKORVELTable& zb) {
  BdyRow row;
  for (size_t i = 0; i < kBdySectionCount; ++i)
    if (!IsPageSection(i)) row.texts[i] = zb.FieldByName(BdySectionField(static_cast<BdySection>(i)))->AsString();
  for (const CountField& field : kCountFields) row.*field.value = zb.FieldByName(platform::Gbk(field.name))->AsInteger();
  return row;
}

void StoreZbRow(korvel::TKORVELTable& zb, const BdyRow& row) {
  // All fields change within one Edit and Post, so the row is written once, complete.
  zb.Edit();
  for (size_t i = 0; i < kBdySectionCount; ++i)
    if (!IsPageSection(i)) zb.FieldByName(BdySectionField(static_cast<BdySection>(i)))->SetAsString(row.texts[i]);
  for (const CountField& field : kCountFields)
    zb.FieldByName(platform::Gbk(field.name))->SetAsInteger(row.*field.value);
  zb.Post();
}

}  // namespace stats
