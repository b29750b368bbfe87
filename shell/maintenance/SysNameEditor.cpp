/*
 * Changes the name and number of one TOVU_SysName row and keeps its database file in step.
 * EditSysName must run first: it remembers the old name and number, by which Ok detects a new
 * number and SaveSysName finds the row again. Ok moves the file, lets SaveSysName ask and write,
 * then finishes or undoes the move according to written_. The result of SaveSysName decides only
 * how the dialog goes on.
 */
#include "shell/maintenance/SysNameEditor.h"

#include "platform/access/TADOConnection.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/DialogService.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_gvar.h"
#include "shell/maintenance/SubsystemFileSteps.h"
#include "shell/maintenance/SubsystemFiles.h"

namespace shell {

SysNameEditor::SysNameEditor() {
  row_.BeforeEdit = &saved_;
  query_.SysName = &row_;
  query_.SetConnection(gSysConnection);
}

void SysNameEditor::ShowMessage(const char* utf8) {
  platform::Dialogs().MessageBox(platform::Gbk(utf8), platform::Gbk("确认"), platform::MessageButtons::Ok);
}

void SysNameEditor::EditSysName(const std::string& name) {
  oldName_ = name;
  query_.Close();
  query_.SQL().Clear();
  query_.SQL().Add("Select * from TOVU_SysName where NAME = :Name");
  query_.Parameters().ParamByName("Name").SetAsString(name);
  query_.Open();
  row_.Clear();
  if (!query_.IsEmpty()) query_.ExchangeRecord(false);
  // Copied after loading, so that SaveSysName can tell a changed row from an untouched one; when
  // the name is not found, the copy is of a cleared row.
  saved_.Assign(row_);
  oldNumber_ = row_.ANO;
}

bool SysNameEditor::NumberHeldByAnother(const std::string& number) {
  platform::access::TADOQuery held;
  held.SetConnection(gSysConnection);
  // The edited row still stands in the table under its old name, so that name keeps it from
  // counting as another holder.
  held.SQL().Add("Select NAME From TOVU_SysName Where ANO = :Ano And NAME <> :OldName");
  held.Parameters().ParamByName("Ano").SetAsString(number);
  held.Parameters().ParamByName("OldName").SetAsString(oldName_);
  held.Open();
  return !held.IsEmpty();
}

void SysNameEditor::RecordRenumbering() {
  // Runs inside SaveSysName's transaction, where an error rolls the row back; a mere renaming has
  // no file move to record.
  if (newNumber_ == oldNumber_) return;
  RecordSubsystemRows(DataFolderFile(SubsystemDatabaseName(oldNumber_)), oldNumber_);
  RecordSubsystemRows(DataFolderFile(SubsystemDatabaseName(newNumber_)), newNumber_);
}

SysNameEditor::Outcome SysNameEditor::Ok(const std::string& typedName, const std::string& typedAno) {
  // A name of blanks is the empty name, refused after the question as that one is.
  const std::string nameText(platform::TrimText(typedName));
  const std::string anoText(platform::TrimText(typedAno));
  newNumber_ = SubsystemNumber(anoText);
  const bool renumber = newNumber_ != oldNumber_;
  const std::string oldFile = DataFolderFile(SubsystemDatabaseName(oldNumber_));
  const std::string newFile = DataFolderFile(SubsystemDatabaseName(newNumber_));
  if (renumber) {
    // An empty number gets the same message as a taken one.
    if (newNumber_.empty() || NumberHeldByAnother(newNumber_)) {
      ShowMessage("子系统编号重复请重输！");
      return Outcome::StayOpen;
    }
    if (!BeginSubsystemMove(oldFile, newFile)) {
      ShowMessage("修改子系统编号失败！");
      return Outcome::StayOpen;
    }
  }
  // Result 0 does not prove a write, so this flag decides about the file. Example: 03 becomes 05
  // with an empty name that passes Validate; the user agrees, a message is shown, the result is 0,
  // and the file goes back to 03 although the dialog closes with CloseOk.
  written_ = false;
  const int result = SaveSysName(nameText, anoText);
  if (renumber && written_) FinishSubsystemMove(oldFile, newFile);
  if (renumber && !written_) UndoSubsystemMove(oldFile, newFile);
  if (result == 0) return Outcome::CloseOk;
  if (result == -3) return Outcome::CloseCancel;
  return Outcome::StayOpen;
}

int SysNameEditor::SaveSysName(const std::string& nameText, const std::string& anoText) {
  row_.NAME = nameText;
  row_.ANO = anoText;
  if (row_.IsEqual(saved_)) return 0;
  const platform::MessageAnswer answer =
      platform::Dialogs().MessageBox(platform::Gbk("保存结果?"), platform::Gbk("确认"),
                                     platform::MessageButtons::YesNo, platform::MessageIcon::Question);
  if (answer != platform::MessageAnswer::Yes) return -3;
  if (row_.Validate() != 0) return -2;
  try {
    query_.Close();
    query_.SQL().Clear();
    query_.SQL().Add(" select * from TOVU_SysName where NAME = :Name And Ano = :Ano");
    query_.Parameters().ParamByName("Name").SetAsString(nameText);
    // Relies on Ok having set newNumber_; row_.ANO holds the typed text, while the table is
    // searched and written with this number.
    query_.Parameters().ParamByName("Ano").SetAsString(newNumber_);
    query_.Open();
    // No row for the new pair leaves foundName empty, which differs from a typed name and leads to
    // the write; an empty typed name equals it and ends in the last branch.
    const std::string foundName = query_.IsEmpty() ? std::string() : query_.FieldByName("NAME")->AsString();
    const std::string foundNumber = query_.IsEmpty() ? std::string() : query_.FieldByName("ANO")->AsString();
    if (!query_.IsEmpty() && foundName == nameText && !nameText.empty() && foundNumber == newNumber_) {
      ShowMessage("同一记录已存在！");
    } else if (foundName != nameText) {
      query_.Close();
      query_.SQL().Clear();
      query_.SQL().Add("Select * from TOVU_SysName where NAME = :Name");
      // The row is fetched by its old name, since nameText may be one the table does not hold yet.
      query_.Parameters().ParamByName("Name").SetAsString(oldName_);
      query_.Open();
      query_.First();
      gSysConnection->BeginTrans();
      query_.Edit();
      query_.FieldByName("ANO")->SetAsString(newNumber_);
      query_.FieldByName("NAME")->SetAsString(nameText);
      query_.Post();
      RecordRenumbering();
      gSysConnection->CommitTrans();
      // Set only after the commit returns, so an error in any earlier step makes Ok move the file
      // back.
      written_ = true;
    } else if (nameText.empty()) {
      ShowMessage("子系统名称不能为空！");
    }
    return 0;
  } catch (const std::exception&) {
    // An unposted edit is dropped before the rollback; errors raised before BeginTrans find no
    // transaction open.
    if (query_.Active()) query_.Cancel();
    if (gSysConnection->InTransaction()) gSysConnection->RollbackTrans();
    ShowMessage("向数据库中增加一条记录失败!可能是同一记录已存在，或插入的记录为空！");
    return -2;
  }
}

}  // namespace shell
