#pragma once
// Test helper: what the maintenance tests read back from an installation after a step:
// the texts of the messages shown, and the rows of the subsystem list.

#include <string>
#include <vector>

#include "platform/ScriptedDialogService.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "shell/Ut_gvar.h"

namespace shell::testing {

// The texts of the message boxes shown so far, error reports included.
inline std::vector<std::string> TextsOfMessages(const platform::ScriptedDialogService& dialogs) {
  std::vector<std::string> texts;
  for (const platform::MessageRequest& message : dialogs.Messages()) texts.push_back(message.text);
  return texts;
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
