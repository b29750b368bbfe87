#pragma once
// Test helper: what the maintenance tests read back from an installation after a step:
// the texts of the messages shown, the rows of a table and of the subsystem list, and
// how many entries the log holds.

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "shell/Ut_gvar.h"

namespace shell::testing {

// The texts of the message boxes shown so far, error reports included.
inline std::vector<std::string> TextsOfMessages(const platform::ScriptedDialogService& dialogs) {
  std::vector<std::string> texts;
  for (const platform::MessageRequest& message : dialogs.Messages()) texts.push_back(message.text);
  return texts;
}

// The text of the last message box shown, or "" when none was.
inline std::string LastMessageText(const platform::ScriptedDialogService& dialogs) {
  const std::vector<platform::MessageRequest> messages = dialogs.Messages();
  return messages.empty() ? std::string() : messages.back().text;
}

// The given columns of every row `sql` selects, "|"-joined, in the order given.
inline std::vector<std::string> JoinedRows(platform::access::TADOConnection* connection, const std::string& sql,
                                           std::initializer_list<const char*> columns) {
  platform::access::TADOQuery query;
  query.SetConnection(connection);
  query.SQL().Add(sql);
  query.Open();
  std::vector<std::string> rows;
  for (query.First(); !query.Eof(); query.Next()) {
    std::string row;
    for (const char* column : columns) row += (row.empty() ? "" : "|") + query.FieldByName(column)->Text();
    rows.push_back(row);
  }
  return rows;
}

// How many entries the log TOVU_Log holds.
inline int LogRowCount() {
  platform::access::TADOQuery query;
  query.SetConnection(gSysConnection);
  query.SQL().Add("Select Count(*) As n From TOVU_Log");
  query.Open();
  return query.FieldByName("n")->AsInteger();
}

// "NAME ANO" of every row of TOVU_SysName, by number.
inline std::vector<std::string> SysNameRows() {
  platform::access::TADOQuery query;
  query.SetConnection(gSysConnection);
  query.SQL().Add("select NAME, ANO from TOVU_SysName order by ANO");
  query.Open();
  std::vector<std::string> rows;
  for (query.First(); !query.Eof(); query.Next())
    rows.push_back(query.FieldByName("NAME")->AsString() + " " + query.FieldByName("ANO")->AsString());
  return rows;
}

}  // namespace shell::testing
