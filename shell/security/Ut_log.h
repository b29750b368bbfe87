#pragma once
// Ut_log: the operation log of the information-management program, table TOVU_Log of the
// system database. WriteLog appends one row per call for a user whose LogFlag is set;
// the maintenance dialogs log their backups, restores and purges with it, and the module
// libraries write their own rows through the same query, gLogQuery.
//
// The first logged call of a run makes sure the table has the column Machine_Name,
// which older installations lack. Writing the row never fails for the caller: the
// operation being logged goes on as if it had been written.

#include <ctime>
#include <string>

namespace shell {

// Appends a row to TOVU_Log through gLogQuery, with the login name of gSecurity. The
// placeholders are replaced, compared exactly: "Now" in the date by the current date
// (LogDateText), "Now" in the time by the current time (LogTimeText), "DatDB" by the
// current subsystem (CurrentSubSys of gSecurity), "MachineName" by the computer's name
// (MachineName of gGlobalVariant); other texts are stored as given. Afterwards gLogQuery
// is closed, on gSysConnection, with the SQL "Select * From Tovu_Log ".
// The column check, until it has once succeeded in the run: a table that cannot be read
// shows "打开表错误！" (title "确认"); unless the column is found, under any case, it is
// added as Varchar(50) NULL. Nothing is raised: a failed check is tried again at the
// next call.
void WriteLog(const std::string& operateDate, const std::string& operateTime, const std::string& operateModule,
              const std::string& identityValue, const std::string& operateDB, const std::string& operateSet,
              const std::string& operateField, const std::string& valueBefore, const std::string& valueAfter,
              const std::string& memo, int fType, const std::string& machineName);

// The date as year * 10000 + month * 100 + day ("20150305").
std::string LogDateText(const std::tm& now);
// The time as hours, minutes and seconds of two digits joined by ":" ("09:05:07").
std::string LogTimeText(const std::tm& now);

// Makes the next WriteLog check the column again, as at the start of a run.
void ForgetLogColumnCheck();

}  // namespace shell
