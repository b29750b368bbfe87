/*
 * Holds one row of TOVU_SysName with its copy and comparison, and moves it to or from a query that
 * brings its own connection and statement. The caller sets SysName before ExchangeRecord.
 */
#include "shell/databases/Ut_sysname.h"

#include "platform/dataset/TField.h"
#include "shell/Udm.h"

namespace shell {

void CSysName::Clear() {
  NAME.clear();
  ANO.clear();
  SC.clear();
  USED = 0;
}

void CSysName::Assign(const CSysName& other) {
  NAME = other.NAME;
  ANO = other.ANO;
  SC = other.SC;
  USED = other.USED;
}

bool CSysName::IsEqual(const CSysName& other) const {
  return NAME == other.NAME && ANO == other.ANO && SC == other.SC && USED == other.USED;
}

// Reads dm, so the data module must exist first. The query is prepared but not opened here;
// opening it is left to the caller.
CSysName_Rs::CSysName_Rs(platform::TComponent* owner) : TADOQuery(owner) {
  SetConnection(&dm->Connect_DAT);
  SQL().Add("Select * from TOVU_SysName");
}

int CSysName_Rs::ExchangeRecord(bool toFields) {
  CSysName& row = *SysName;
  if (toFields) {
    FieldByName("NAME")->SetAsString(row.NAME);
    FieldByName("ANO")->SetAsString(row.ANO);
    FieldByName("SC")->SetAsString(row.SC);
    FieldByName("USED")->SetAsInteger(row.USED);
  } else {
    row.NAME = FieldByName("NAME")->AsString();
    row.ANO = FieldByName("ANO")->AsString();
    row.SC = FieldByName("SC")->AsString();
    row.USED = FieldByName("USED")->AsInteger();
  }
  return 0;
}

}  // namespace shell
