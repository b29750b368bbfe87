/*
 * Each function replaces a table's field definitions with the columns of one rights table and
 * leaves the opening to the caller, as the constructor of CSecurity does.
 */
#include "shell/security/GroupRightTables.h"

#include "platform/dataset/TMemTable.h"

namespace shell {

using namespace platform;

void DefineSubSysRights(TMemTable& table) {
  table.ClearFieldDefs();
  table.FieldDefs().Add("Selected", ftBoolean);
  table.FieldDefs().Add("NAME", ftString, 100);
  table.FieldDefs().Add("ANO", ftString, 2);
  table.FieldDefs().Add("SC", ftString, 1);
}

// Other code relies on these names: the group loader sorts on fcode, and
// CSecurity::LoadGroupRights appends a row by all four fields.
void DefineDBRights(TMemTable& table) {
  table.ClearFieldDefs();
  table.FieldDefs().Add("fmode", ftString, 1);
  table.FieldDefs().Add("fcode", ftString, 6);
  table.FieldDefs().Add("fname", ftString, 40);
  table.FieldDefs().Add("RightNo", ftInteger);
}

void DefineRcdRights(TMemTable& table) {
  table.ClearFieldDefs();
  table.FieldDefs().Add("fXH", ftInteger);
  table.FieldDefs().Add("fLOP", ftString, 4);
  table.FieldDefs().Add("fLeftBracket", ftString, 10);
  table.FieldDefs().Add("fFcode", ftString, 7);
  table.FieldDefs().Add("fCOP", ftString, 10);
  table.FieldDefs().Add("fValue1", ftString, 40);
  table.FieldDefs().Add("fValue2", ftString, 40);
  table.FieldDefs().Add("fRightBracket", ftString, 10);
}

}  // namespace shell
