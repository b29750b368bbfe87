/*
 * Copies a medium's files into the temp folder, reads only those copies and writes what they hold
 * into one row of the caller's data table. Receive takes one of two paths by mode: an engine table
 * is opened in Adbf and its chosen values go over together, while DOS files are taken one
 * sub-table at a time, each stored file with its own post. The storing methods write to whatever
 * row data_ stands on, so Receive calls FindKey before them and nothing may move the table until
 * the last post.
 */
#include "stats/SubTableReceiver.h"

#include <stdexcept>

#include "platform/dataset/TField.h"
#include "platform/dataset/Variant.h"
#include "platform/text/Gbk.h"
#include "stats/DataTableLayout.h"
#include "stats/DosCellText.h"
#include "stats/MediumWriter.h"
#include "stats/TmainData.h"

namespace stats {
namespace {

const std::string& DataFileHead() {
  static const std::string kHead = platform::Gbk("\r\n子表数据文件(");
  return kHead;
}

// Cancel is called only in edit or insert state, so a handler can use this without knowing whether
// the failure came before or after Edit.
void CancelEdit(korvel::TKORVELTable& table) {
  if (table.State() == platform::dsEdit || table.State() == platform::dsInsert) table.Cancel();
}

}  // namespace

SubTableReceiver::SubTableReceiver(const ExchangeNames& names, ReportSetReceiver::Mode mode,
                                   ExchangeProgress& progress, korvel::TKORVELTable& data, int set)
    : names_(names), mode_(mode), progress_(progress), data_(data), set_(set) {}

SubTableReceiver::~SubTableReceiver() { Adbf.Close(); }

void SubTableReceiver::Receive(int unitNumber, const std::vector<std::string>& subTableItems) {
  progress_.SetPosition(0);
  CreateFolderLevels(names_.TempFolder());
  if (mode_ == ReportSetReceiver::Mode::Engine) {
    progress_.SetRange(4);
    // The medium's table is taken first and the unit looked up second; when the unit is not in the
    // data table, nothing is merged and no message appears.
    if (TakeEngineTable() && data_.FindKey({platform::Variant(static_cast<int32_t>(unitNumber))}))
      MergeEngineSubTables(ChosenNumbers(subTableItems));
    progress_.SetPosition(4);
    Adbf.Close();
    return;
  }
  progress_.SetRange(static_cast<int>(subTableItems.size()));
  // One lookup serves the whole loop, as storing a sub-table edits the current row without moving
  // off it.
  if (!data_.FindKey({platform::Variant(static_cast<int32_t>(unitNumber))})) return;
  for (const std::string& item : subTableItems) {
    if (const std::optional<int> number = ExchangeSetNumberOfItem(item)) {
      // Caught per sub-table so that one failure does not end the loop. The edit is cancelled
      // first, or the next sub-table would start on a row still being edited.
      try {
        ReceiveDosSubTable(*number);
      } catch (const std::runtime_error&) {
        CancelEdit(data_);
        SayReceiveFailed(DataFileHead(), names_.MediumTableBase(set_) + ".dat");
      }
    }
    // Asked between sub-tables, so stopping keeps those already posted.
    if (!progress_.Proceed()) break;
  }
  // Fills the bar even when items without a number were skipped or the loop was stopped.
  progress_.SetPosition(static_cast<int>(subTableItems.size()));
}

std::vector<int> SubTableReceiver::ChosenNumbers(const std::vector<std::string>& subTableItems) {
  std::vector<int> numbers;
  for (const std::string& item : subTableItems)
    if (const std::optional<int> number = ExchangeSetNumberOfItem(item)) numbers.push_back(*number);
  return numbers;
}

bool SubTableReceiver::TakeEngineTable() {
  static const std::string kIndexHead = platform::Gbk("\r\n子表数据索引文件(");
  const std::string base = names_.MediumTableBase(set_);
  // Adbf may still hold the temp copy of an earlier call, which the copying below is about to
  // replace.
  Adbf.Close();
  for (const char* ext : ExchangeNames::kTableExtensions) {
    progress_.ShowFile(base + ext);
    if (!TmainData::mycp(base + ext, names_.TempTableBase(set_) + ext)) {
      SayReceiveFailed(std::string(ext) == ".idx" ? kIndexHead : DataFileHead(), base + ext);
      return false;
    }
    progress_.Step();
  }
  ReceivedDamage damage = ReceivedDamage::None;
  try {
    Adbf.SetDatabaseName(names_.TempFolder());
    Adbf.SetTableName(SubmissionTableName(set_));
    Adbf.Open();
    // Only a single submission's one row belongs to the unit.
    if (Adbf.RecordCount() == 1) return true;
    // A wrong row count falls through to the same close and message as an engine error. Only the
    // return above leaves Adbf open, which the merge relies on.
    damage = ReceivedDamage::RowCount;
  } catch (const std::runtime_error& error) {
    damage = DamageOfEngineError(error);
  }
  Adbf.Close();
  SayReceiveFailed(DataFileHead(), base + ".dat", damage);
  return false;
}

void SubTableReceiver::MergeEngineSubTables(const std::vector<int>& numbers) {
  // Every chosen sub-table is read before the unit's row changes, in one post.
  ReceivedValues values;
  std::vector<std::string> statuses;
  try {
    for (int number : numbers) {
      // A sub-table has up to two value fields, for number 3 表3 and 附表3; one that either table
      // lacks is passed over.
      for (const std::string& name : {TableTextFieldName(number), AppendixFieldName(number)}) {
        const platform::TField* received = Adbf.FindField(name);
        if (data_.FindField(name) && received) values.emplace_back(name, received->AsVariant());
      }
      // A sub-table that the received table lacks is left alone, its status too.
      if (data_.FindField(TableTextFieldName(number)) && Adbf.FindField(TableTextFieldName(number)) &&
          data_.FindField(StatusFieldName(number)))
        statuses.push_back(StatusFieldName(number));
    }
  } catch (const std::runtime_error& error) {
    SayReceiveFailed(DataFileHead(), names_.MediumTableBase(set_) + ".dat", DamageOfEngineError(error));
    return;
  }
  if (values.empty()) {
    // None of the chosen sub-tables: a table of another set.
    if (!numbers.empty()) SayReceiveFailed(DataFileHead(), names_.MediumTableBase(set_) + ".dat", ReceivedDamage::ForeignLayout);
    return;
  }
  // The last chance to stop: up to here the unit's row is untouched.
  if (!progress_.Proceed()) return;
  try {
    data_.Edit();
    StoreReceivedValues(data_, values);
    // The marks go into the same edit as the values, so a row cannot end up with new cells and an
    // old status.
    for (const std::string& status : statuses) data_.FieldByName(status)->SetAsInteger(9);
    data_.Post();
  } catch (const std::runtime_error&) {
    // Dropping the edit discards every value set since Edit, including those that did fit.
    CancelEdit(data_);
    SayReceiveFailed(DataFileHead(), names_.MediumTableBase(set_) + ".dat", ReceivedDamage::ForeignLayout);
  }
}

// Sub-table 4 comes from two files, 4.dbf for the cells and 4b.dbf for the appendix. The second is
// tried only where the data table has an appendix field, and it passes no status name because the
// mark belongs to the cells.
void SubTableReceiver::ReceiveDosSubTable(int number) {
  const std::string text = std::to_string(number);
  if (!StoreDosFile(text + ".dbf", kDosRowEnd, TableTextFieldName(number), StatusFieldName(number)))
    SayReceiveFailed(DataFileHead(), names_.MediumDosFile(set_, text + ".dbf"));
  if (data_.FindField(AppendixFieldName(number)))
    StoreDosFile(text + "b.dbf", kDosAppendixEnd, AppendixFieldName(number), std::string());
  progress_.Step();
}

bool SubTableReceiver::StoreDosFile(const std::string& fileName, char recordEnd, const std::string& fieldName,
                                    const std::string& statusName) {
  platform::TField* field = data_.FindField(fieldName);
  if (!field) return false;
  const std::string source = names_.MediumDosFile(set_, fileName);
  progress_.ShowFile(source);
  const std::string copy = names_.TempFile(fileName);
  if (!TmainData::mycp(source, copy)) return false;
  // Read in full before Edit, so an unreadable file leaves the row as it was.
  const std::optional<std::string> text = ReadDosCellText(copy, recordEnd);
  if (!text) return false;
  data_.Edit();
  field->SetAsString(*text);
  if (platform::TField* status = statusName.empty() ? nullptr : data_.FindField(statusName)) status->SetAsInteger(9);
  data_.Post();
  return true;
}

}  // namespace stats
