#include "stats/SubTableReceiver.h"

#include <stdexcept>

#include "platform/Gbk.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/Variant.h"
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
    if (!TakeEngineTable()) return;
  } else {
    progress_.SetRange(static_cast<int>(subTableItems.size()));
  }
  if (!data_.FindKey({platform::Variant(static_cast<int32_t>(unitNumber))})) return;
  for (const std::string& item : subTableItems) {
    const std::optional<int> number = ExchangeSetNumberOfItem(item);
    if (number) {
      try {
        if (mode_ == ReportSetReceiver::Mode::Engine) MergeEngineSubTable(*number);
        else ReceiveDosSubTable(*number);
      } catch (const std::runtime_error&) {
        CancelEdit(data_);
        SayFailed(DataFileHead(), names_.MediumTableBase(set_) + ".dat");
      }
    }
    if (!progress_.Proceed()) break;
  }
  progress_.SetPosition(mode_ == ReportSetReceiver::Mode::Engine ? 4 : static_cast<int>(subTableItems.size()));
  Adbf.Close();
}

bool SubTableReceiver::TakeEngineTable() {
  static const std::string kIndexHead = platform::Gbk("\r\n子表数据索引文件(");
  const std::string base = names_.MediumTableBase(set_);
  Adbf.Close();
  for (const char* ext : ExchangeNames::kTableExtensions) {
    progress_.ShowFile(base + ext);
    if (!TmainData::mycp(base + ext, names_.TempTableBase(set_) + ext)) {
      SayFailed(std::string(ext) == ".idx" ? kIndexHead : DataFileHead(), base + ext);
      return false;
    }
    progress_.Step();
  }
  try {
    Adbf.SetDatabaseName(names_.TempFolder());
    Adbf.SetTableName(SubmissionTableName(set_));
    Adbf.Open();
    // Only a single submission's one row belongs to the unit.
    if (Adbf.RecordCount() == 1) return true;
  } catch (const std::runtime_error&) {
  }
  Adbf.Close();
  SayFailed(DataFileHead(), base + ".dat");
  return false;
}

void SubTableReceiver::MergeEngineSubTable(int number) {
  const std::string tableName = TableTextFieldName(number);
  const std::string appendixName = AppendixFieldName(number);
  platform::TField* table = data_.FindField(tableName);
  const platform::TField* received = Adbf.FindField(tableName);
  if (!table || !received) return;
  data_.Edit();
  table->SetAsVariant(received->AsVariant());
  platform::TField* appendix = data_.FindField(appendixName);
  const platform::TField* receivedAppendix = Adbf.FindField(appendixName);
  if (appendix && receivedAppendix) appendix->SetAsVariant(receivedAppendix->AsVariant());
  if (platform::TField* status = data_.FindField(StatusFieldName(number))) status->SetAsInteger(9);
  data_.Post();
}

void SubTableReceiver::ReceiveDosSubTable(int number) {
  const std::string text = std::to_string(number);
  if (!StoreDosFile(text + ".dbf", kDosRowEnd, TableTextFieldName(number), StatusFieldName(number)))
    SayFailed(DataFileHead(), names_.MediumDosFile(set_, text + ".dbf"));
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
  const std::optional<std::string> text = ReadDosCellText(copy, recordEnd);
  if (!text) return false;
  data_.Edit();
  field->SetAsString(*text);
  if (platform::TField* status = statusName.empty() ? nullptr : data_.FindField(statusName)) status->SetAsInteger(9);
  data_.Post();
  return true;
}

void SubTableReceiver::SayFailed(const std::string& head, const std::string& file) {
  static const std::string kFailed = platform::Gbk(")接收失败!\r\n");
  ExchangeWarning(head + file + kFailed);
}

}  // namespace stats
