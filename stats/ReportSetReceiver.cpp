#include "stats/ReportSetReceiver.h"

#include <cmath>
#include <stdexcept>

#include "platform/Gbk.h"
#include "platform/NumberText.h"
#include "platform/WinFile.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/Variant.h"
#include "stats/DosCellText.h"
#include "stats/GbkFind.h"
#include "stats/MediumWriter.h"
#include "stats/TmainData.h"
#include "stats/UnitNumberRanges.h"

namespace stats {
namespace {

struct Texts {
  std::string number = platform::Gbk("编号");
  std::string unit = platform::Gbk("单位");
  std::string reporter = platform::Gbk("填报人");
  std::string phone = platform::Gbk("电话号码");
  std::string status = platform::Gbk("标志");
  std::string table = platform::Gbk("表");
  std::string appendix = platform::Gbk("附表");
};
const Texts& T() {
  static const Texts kTexts;
  return kTexts;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// A sub-table number as a field name carries it: decimal digits of a zb 编号.
std::optional<int> SubTableNumber(const std::string& text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const int value = std::stoi(text);
  if (value > kHighestUnitNumber) return std::nullopt;
  return value;
}

void CancelEdit(korvel::TKORVELTable& table) {
  if (table.State() == platform::dsEdit || table.State() == platform::dsInsert) table.Cancel();
}

}  // namespace

std::optional<ReceiveUnit> ParseReceiveUnit(const std::string& item) {
  const size_t dot = item.find('.');
  if (dot == std::string::npos) return std::nullopt;
  const std::optional<int64_t> number = platform::TextToInt(item.substr(0, dot));
  if (!number || *number < 0 || *number > kHighestUnitNumber) return std::nullopt;
  return ReceiveUnit{static_cast<int>(*number), item.substr(dot + 1)};
}

ReportSetReceiver::ReportSetReceiver(const ExchangeNames& names, Mode mode, ExchangeProgress& progress)
    : names_(names), mode_(mode), progress_(progress) {}

ReportSetReceiver::~ReportSetReceiver() {
  jsdbf.Close();
  Adbf.Close();
}

bool ReportSetReceiver::Receive(const std::string& unitItem, const std::vector<std::string>& setItems,
                                const std::string& reporter, const std::string& phone) {
  static const std::string kBadUnit = platform::Gbk("\r\n套 表 接 收 单 位 编 号 错 误 !\r\n");
  const std::optional<ReceiveUnit> unit = ParseReceiveUnit(unitItem);
  if (!unit) {
    ExchangeWarning(kBadUnit);
    return false;
  }
  progress_.SetRange(static_cast<int>(setItems.size()) * (mode_ == Mode::Dos ? 100 : 3));
  progress_.SetPosition(0);
  CreateFolderLevels(names_.TempFolder());
  for (const std::string& item : setItems) {
    const std::optional<int> set = ExchangeSetNumberOfItem(item);
    if (!set || !SetCreated(*set)) continue;
    bool goOn = true;
    if (mode_ == Mode::Engine) {
      goOn = ReceiveEngineSet(*set, *unit, reporter, phone);
    } else {
      if (!UpdateUnitRow(*set, *unit, reporter, phone)) continue;
      goOn = ReceiveDosSet(*set);
    }
    if (!goOn) break;
  }
  jsdbf.Close();
  Adbf.Close();
  return true;
}

bool ReportSetReceiver::SetCreated(int set) {
  static const std::string kMissing1 = platform::Gbk("\r\n  系 统 未 创 建 套 表 (");
  static const std::string kMissing2 = platform::Gbk(")!  \r\n");
  const std::string folder = names_.SetFolder(set);
  if (platform::WinGetFileAttributes(folder + "zb.dat") != -1 &&
      platform::WinGetFileAttributes(folder + "data.dat") != -1)
    return true;
  ExchangeWarning(kMissing1 + std::to_string(set) + kMissing2);
  return false;
}

bool ReportSetReceiver::UpdateUnitRow(int set, const ReceiveUnit& unit, const std::string& reporter,
                                      const std::string& phone) {
  try {
    OpenDataTable(set);
    EditUnitRow(unit, reporter, phone);
    jsdbf.Post();
    jsdbf.FindKey({platform::Variant(static_cast<int32_t>(unit.number))});
    return true;
  } catch (const std::runtime_error&) {
    CancelEdit(jsdbf);
    SayCopyFailed(set, ".dat");
    return false;
  }
}

void ReportSetReceiver::OpenDataTable(int set) {
  jsdbf.Close();
  jsdbf.SetDatabaseName(names_.SetFolder(set));
  jsdbf.SetTableName("data");
  jsdbf.Open();
}

void ReportSetReceiver::EditUnitRow(const ReceiveUnit& unit, const std::string& reporter, const std::string& phone) {
  if (jsdbf.FindKey({platform::Variant(static_cast<int32_t>(unit.number))})) {
    jsdbf.Edit();
    if (jsdbf.FieldByName(T().unit)->AsString().empty()) jsdbf.FieldByName(T().unit)->SetAsString(unit.name);
  } else {
    jsdbf.Append();
    jsdbf.FieldByName(T().number)->SetAsInteger(unit.number);
    jsdbf.FieldByName(T().unit)->SetAsString(unit.name);
  }
  jsdbf.FieldByName(T().reporter)->SetAsString(reporter);
  jsdbf.FieldByName(T().phone)->SetAsString(phone);
}

bool ReportSetReceiver::ReceiveEngineSet(int set, const ReceiveUnit& unit, const std::string& reporter,
                                         const std::string& phone) {
  bool cancelled = false;
  if (!CopySubmissionTable(set, cancelled)) return !cancelled;
  MergeSubmissionTable(set, unit, reporter, phone, false);
  return true;
}

bool ReportSetReceiver::CopySubmissionTable(int set, bool& cancelled) {
  Adbf.Close();
  for (const char* ext : ExchangeNames::kTableExtensions) {
    const std::string source = names_.MediumTableBase(set) + ext;
    progress_.ShowFile(source);
    if (!TmainData::mycp(source, names_.TempTableBase(set) + ext)) {
      SayCopyFailed(set, ext);
      return false;
    }
    progress_.Step();
    if (!progress_.Proceed()) {
      cancelled = true;
      return false;
    }
  }
  return true;
}

void ReportSetReceiver::MergeSubmissionTable(int set, const ReceiveUnit& unit, const std::string& reporter,
                                             const std::string& phone, bool batch) {
  std::vector<std::string> localNames;
  try {
    OpenDataTable(set);
    for (int i = 0; i < jsdbf.FieldCount(); ++i) localNames.push_back(jsdbf.Fields(i)->FieldName());
  } catch (const std::runtime_error&) {
    SayCopyFailed(set, ".dat");
    return;
  }
  const ReceivedRow row = ReadReceivedRow(Adbf, names_.TempFolder(), SubmissionTableName(set), localNames,
                                          batch ? std::optional<int>(unit.number) : std::nullopt);
  if (row.unitMissing) return;  // a unit the batch does not hold for this set takes nothing
  if (row.damage != ReceivedDamage::None) {
    SayCopyFailed(set, ".dat", row.damage);
    return;
  }
  // The unit's row, its reporter and its figures change in one post, or not at all.
  try {
    EditUnitRow(unit, reporter, phone);
  } catch (const std::runtime_error&) {
    CancelEdit(jsdbf);
    SayCopyFailed(set, ".dat");
    return;
  }
  try {
    StoreReceivedValues(jsdbf, row.values);
  } catch (const std::runtime_error&) {
    CancelEdit(jsdbf);
    SayCopyFailed(set, ".dat", ReceivedDamage::ForeignLayout);
    return;
  }
  try {
    jsdbf.Post();
  } catch (const std::runtime_error&) {
    CancelEdit(jsdbf);
    SayCopyFailed(set, ".dat");
  }
}

bool ReportSetReceiver::ReceiveDosSet(int set) {
  const int count = jsdbf.FieldCount();
  int withFiles = 0;
  for (int i = 2; i <= count - 2; ++i)
    if (!GbkContains(jsdbf.Fields(i)->FieldName(), T().status)) ++withFiles;
  const int start = progress_.Position();
  double share = 0;
  bool cancelled = false;
  for (int i = 2; i <= count - 2; ++i) {
    platform::TField& field = *jsdbf.Fields(i);
    if (GbkContains(field.FieldName(), T().status)) {
      jsdbf.Edit();
      field.SetAsInteger(9);
      jsdbf.Post();
      continue;
    }
    if (!cancelled) {
      try {
        ReceiveDosField(set, field);
      } catch (const std::runtime_error&) {
        CancelEdit(jsdbf);
      }
      cancelled = cancelled || !dosProceed_;
    }
    progress_.SetPosition(start + static_cast<int>(std::lround(share)));
    share += 100.0 / withFiles;
  }
  progress_.SetPosition(start + 100);
  return !cancelled;
}

void ReportSetReceiver::ReceiveDosField(int set, platform::TField& field) {
  const std::string& name = field.FieldName();
  std::string number;
  std::string fileName;
  char recordEnd = kDosRowEnd;
  if (StartsWith(name, T().table)) {
    number = name.substr(T().table.size());
    fileName = number + ".dbf";
  } else if (StartsWith(name, T().appendix)) {
    number = name.substr(T().appendix.size());
    fileName = number + "b.dbf";
    recordEnd = kDosAppendixEnd;
  }
  if (!SubTableNumber(number)) return;
  const std::string source = names_.MediumDosFile(set, fileName);
  progress_.ShowFile(source);
  dosProceed_ = progress_.Proceed();
  if (!dosProceed_) return;
  const std::string copy = names_.TempFile(fileName);
  if (!TmainData::mycp(source, copy)) return;
  const std::optional<std::string> text = ReadDosCellText(copy, recordEnd);
  if (!text) return;  // a file the reader refuses or cut short counts as missing
  jsdbf.Edit();
  field.SetAsString(*text);
  jsdbf.Post();
}

void ReportSetReceiver::SayCopyFailed(int set, const char* ext, ReceivedDamage damage) {
  static const std::string kData = platform::Gbk("\r\n套表数据文件(");
  static const std::string kIndex = platform::Gbk("\r\n套表数据索引文件(");
  static const std::string kFailed = platform::Gbk(")接收失败!\r\n");
  const std::string head = std::string(ext) == ".idx" ? kIndex : kData;
  std::string text = head + names_.MediumTableBase(set) + ext + kFailed;
  if (damage != ReceivedDamage::None) text += ReceivedDamageText(damage) + "\r\n";
  ExchangeWarning(text);
}

}  // namespace stats
