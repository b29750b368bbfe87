#include "shell/security/Ut_log.h"

#include <cstdio>
#include <exception>

#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/DialogService.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/security/Ut_sec_security.h"

namespace shell {
namespace {

using platform::access::TADOQuery;

bool columnChecked = false;

// Whether the open query has a field named Machine_Name under any case.
bool HasMachineName(const TADOQuery& query) {
  for (int i = 0; i < query.FieldCount(); ++i) {
    if (platform::GbkUpperAscii(query.Fields(i)->FieldName()) == "MACHINE_NAME") return true;
  }
  return false;
}

// Adds Machine_Name to a log table of an older installation. A table that cannot be
// read is reported; the column is then tried all the same.
void CheckMachineNameColumn() {
  TADOQuery query;
  query.SetConnection(gSysConnection);
  query.SQL().Add(" Select * From TOVU_Log Where FAUTONO is NULL");
  bool found = false;
  try {
    query.Open();
    found = HasMachineName(query);
  } catch (const std::exception&) {
    platform::Dialogs().MessageBox(platform::Gbk("打开表错误！"), platform::Gbk("确认"), platform::MessageButtons::Ok);
  }
  query.Close();
  if (!found) {
    query.SQL().Clear();
    query.SQL().Add("Alter Table TOVU_Log Add Machine_Name Varchar(50) NULL");
    query.ExecSQL();
  }
  columnChecked = true;
}

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

// The row as an insert with bound values: appending through a query of the whole table
// would read every row of a log that only grows.
void InsertRow(TADOQuery& query, const std::string (&values)[12], int fType) {
  static const char* const kColumns[12] = {"Login_Name",     "Machine_Name",        "Operate_Date",
                                           "Operate_Time",   "Operate_module",      "Identity_Value",
                                           "Operate_DB",     "Operate_Set",         "Operate_Field",
                                           "Value_BeforeOperate", "Value_AfterOperate", "FMemo"};
  std::string columns = "FType";
  std::string places = ":FType";
  for (const char* column : kColumns) {
    columns += std::string(", ") + column;
    places += std::string(", :") + column;
  }
  query.SQL().Clear();
  query.SQL().Add("Insert Into Tovu_Log (" + columns + ") Values (" + places + ")");
  query.Parameters().ParamByName("FType").SetAsInteger(fType);
  for (int i = 0; i < 12; ++i) query.Parameters().ParamByName(kColumns[i]).SetAsString(values[i]);
  query.ExecSQL();
}

// How the module libraries find the shared query, whatever happened before.
void LeaveLogQuery() {
  try {
    gLogQuery->Close();
    gLogQuery->SetConnection(gSysConnection);
    gLogQuery->SQL().Clear();
    gLogQuery->SQL().Add("Select * From Tovu_Log ");
  } catch (...) {
    // Closing a query that failed half-way: nothing more to put right.
  }
}

}  // namespace

std::string LogDateText(const std::tm& now) {
  return std::to_string((now.tm_year + 1900) * 10000 + (now.tm_mon + 1) * 100 + now.tm_mday);
}

std::string LogTimeText(const std::tm& now) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.tm_hour, now.tm_min, now.tm_sec);
  return text;
}

void ForgetLogColumnCheck() { columnChecked = false; }

void WriteLog(const std::string& operateDate, const std::string& operateTime, const std::string& operateModule,
              const std::string& identityValue, const std::string& operateDB, const std::string& operateSet,
              const std::string& operateField, const std::string& valueBefore, const std::string& valueAfter,
              const std::string& memo, int fType, const std::string& machineName) {
  if (!gSecurity->LogFlag) return;
  try {
    if (!columnChecked) CheckMachineNameColumn();
  } catch (...) {
    // The column could not be added either; the next call checks again.
  }
  const std::string login = gSecurity->LoginNameUpper;
  try {
    const std::tm now = LocalNow();
    const std::string values[12] = {
        login,
        machineName == "MachineName" ? gGlobalVariant->MachineName : machineName,
        operateDate == "Now" ? LogDateText(now) : operateDate,
        operateTime == "Now" ? LogTimeText(now) : operateTime,
        operateModule,
        identityValue,
        operateDB == "DatDB" ? gSecurity->CurrentSubSys : operateDB,
        operateSet,
        operateField,
        valueBefore,
        valueAfter,
        memo,
    };
    gLogQuery->Close();
    gLogQuery->SetConnection(gSysConnection);
    InsertRow(*gLogQuery, values, fType);
  } catch (...) {
    // A locked table, a value too long, a lost connection: the logged operation goes on.
  }
  LeaveLogQuery();
}

}  // namespace shell
