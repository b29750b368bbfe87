#include "shell/maintenance/SubsystemCreation.h"

#include <exception>
#include <memory>

#include "platform/dialogs/DialogService.h"
#include "platform/text/Gbk.h"
#include "platform/files/WinFile.h"
#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "shell/databases/Ut_functions.h"
#include "shell/databases/SubsystemLeftovers.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/maintenance/SubsystemFiles.h"
#include "shell/maintenance/TemplateCopy.h"

namespace shell {

using platform::access::TADOConnection;
using platform::access::TADOQuery;

namespace {

void ConfirmMessage(const char* utf8) {
  platform::Dialogs().MessageBox(platform::Gbk(utf8), platform::Gbk("确认"), platform::MessageButtons::Ok);
}

// The first ANO of a query on the system database with one bound text, empty if none.
std::string FirstNumber(const std::string& sql, const char* parameter, const std::string& value) {
  TADOQuery query;
  query.SetConnection(gSysConnection);
  query.SQL().Add(sql);
  query.Parameters().ParamByName(parameter).SetAsString(value);
  query.Open();
  query.First();
  return query.IsEmpty() ? std::string() : query.FieldByName("ANO")->AsString();
}

// The number of the subsystem whose tables the new one copies: the picked one, or the
// lowest other number. `empty` when the empty template is to be used instead.
struct TemplateChoice {
  bool empty = false;
  std::string number;  // empty when the picked subsystem is gone
};

TemplateChoice ChooseTemplate(const NewSubsystemInput& input, const std::string& number) {
  if (!input.defaultTemplate && !input.subsystemTemplate) return {true, ""};
  if (!input.defaultTemplate)
    return {false, FirstNumber(" Select ANO From TOVU_SysName Where Name = :Name ", "Name", input.pickedTemplate)};
  const std::string lowest = FirstNumber(" Select ANO From TOVU_SysName Where ANO <> :Own Order BY ANO ", "Own", number);
  return {lowest.empty(), lowest};
}

// A database copied from another subsystem is filled under a side name and moved into
// place whole: a program stopped while it fills leaves no half-filled database under
// the subsystem's name (the row then names no file, and 删除 removes it).
bool FillDatabase(const std::string& stem, const std::string& sourceNumber, WaitingPanel& panel) {
  const std::string filling = FillingStem(stem);
  if (!CopyDatabaseFile("Template", filling)) return false;
  {
    TADOConnection created;
    created.SetLoginPrompt(false);
    if (!OpenAccessConnection(&created, DataFolderFile(filling), "", "")) return false;
    panel.Show(platform::Gbk("正在初始化新建子系统，请稍候..."));
    if (!OpenAccessConnection(gTemplateConnection, DataFolderFile(SubsystemDatabaseName(sourceNumber)), "", ""))
      return false;
    CopyTemplate(gTemplateConnection, &created,
                 [&panel](int64_t copied, int64_t total) { panel.ShowRows(copied, total); });
  }
  const std::string target = DataFolderFile(stem);
  return RemoveDatabaseFile(target) && platform::WinMoveFile(DataFolderFile(filling), target);
}

// The steps after the row: the file, then its contents. False after a message.
bool MakeDatabase(const NewSubsystemInput& input, const std::string& number, WaitingPanel& panel) {
  const std::string stem = SubsystemDatabaseName(number);
  const TemplateChoice choice = ChooseTemplate(input, number);
  if (choice.empty) return CopyDatabaseFile("TOVU_Template", stem);
  if (choice.number.empty()) return false;
  return FillDatabase(stem, choice.number, panel);
}

// The name and number as typed, without the blanks around them: a name of blanks is
// no name.
NewSubsystemInput Trimmed(NewSubsystemInput input) {
  input.name = std::string(platform::TrimText(input.name));
  input.number = std::string(platform::TrimText(input.number));
  return input;
}

}  // namespace

std::string ProposedSubsystemNumber() {
  TADOQuery query;
  query.SetConnection(gSysConnection);
  query.SQL().Add(" Select Max(Ano) As MAno from TOVU_SysName ");
  query.Open();
  const std::string highest = query.FieldByName("MAno")->Text();
  int value = 0;
  try {
    value = highest.empty() ? 0 : std::stoi(highest);
  } catch (const std::exception&) {
    value = 0;
  }
  return std::to_string(value + 1);
}

NewSubsystemCheck CheckNewSubsystem(const NewSubsystemInput& typed) {
  const NewSubsystemInput input = Trimmed(typed);
  if (input.name.empty()) {
    ConfirmMessage("子系统名称不能为空！");
    return NewSubsystemCheck::FocusName;
  }
  if (!input.defaultTemplate && input.subsystemTemplate && input.pickedTemplate.empty()) {
    ConfirmMessage("请选择子系统模板！");
    return NewSubsystemCheck::StayOpen;
  }
  const std::string number = SubsystemNumber(input.number);
  TADOQuery query;
  query.SetConnection(gSysConnection);
  query.SQL().Add("Select Name,ANO From TOVU_SysName Where Name = :Name OR ANO = :Ano");
  query.Parameters().ParamByName("Name").SetAsString(input.name);
  query.Parameters().ParamByName("Ano").SetAsString(number);
  query.Open();
  query.First();
  const std::string foundName = query.IsEmpty() ? std::string() : query.FieldByName("Name")->AsString();
  const std::string foundNumber = query.IsEmpty() ? std::string() : query.FieldByName("ANO")->AsString();
  if (platform::TrimText(foundName) == input.name) {
    ConfirmMessage("子系统名重复,请重新输入！");
    return NewSubsystemCheck::FocusName;
  }
  if (platform::TrimText(foundNumber) == number) {
    ConfirmMessage("子系统编号重复请重输！");
    return NewSubsystemCheck::FocusNumber;
  }
  return NewSubsystemCheck::Accepted;
}

bool AppendSysNameRow(const std::string& name, const std::string& number) {
  try {
    TADOQuery query;
    query.SetConnection(gSysConnection);
    query.SQL().Add("Insert Into TOVU_SysName (Name, Ano, SC, Used) Values (:Name, :Ano, '0', 0)");
    query.Parameters().ParamByName("Name").SetAsString(name);
    query.Parameters().ParamByName("Ano").SetAsString(number);
    query.ExecSQL();
    return true;
  } catch (const std::exception&) {
    ConfirmMessage("向数据库中增加一条记录失败！");
    return false;
  }
}

bool CreateSubsystem(const NewSubsystemInput& typed, WaitingPanel& panel) {
  const NewSubsystemInput input = Trimmed(typed);
  const std::string number = SubsystemNumber(input.number);
  // An earlier creation of this number that was stopped must not leave its files in
  // the way (its journal would be played into the new database).
  RemoveCreationLeftovers(gGlobalVariant->DbPath, number);
  if (!AppendSysNameRow(input.name, number)) return false;
  panel.Show(platform::Gbk("正在新建子系统，请稍候..."));
  const std::string file = DataFolderFile(SubsystemDatabaseName(number));
  // Puts the shell's template connection back and hides the panel; a half-made file
  // goes.
  auto finish = [&](bool complete) {
    if (!complete) {
      RemoveDatabaseFile(file);
      RemoveCreationLeftovers(gGlobalVariant->DbPath, number);
    }
    OpenAccessConnection(gTemplateConnection, DataFolderFile("TOVU_TEMPLATE"), "", "");
    panel.Hide();
  };
  bool complete = false;
  try {
    complete = MakeDatabase(input, number, panel);
  } catch (...) {
    finish(false);
    throw;
  }
  finish(complete);
  if (!complete) ConfirmMessage("创建子系统失败！");
  return complete;
}

}  // namespace shell
