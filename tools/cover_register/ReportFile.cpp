#include "tools/cover_register/ReportFile.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <utility>

#include "platform/access/AccessFile.h"
#include "platform/access/SqlQuoting.h"
#include "platform/access/SqliteStatement.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/errors/EDatabaseError.h"
#include "platform/errors/RefusalText.h"
#include "platform/files/ShownPath.h"
#include "platform/files/WholeFile.h"
#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"
#include "tools/common/CDataOperate.h"
#include "tools/common/CGlobalVariant.h"

namespace tools::cover_register {

namespace {

using platform::Gbk;

const std::string& CoverRowSql() {
  static const std::string sql = Gbk("Select * From 封面信息 Where 序号=1");
  return sql;
}

// `foreign`: a file received from elsewhere, opened read-only and checked.
std::unique_ptr<platform::access::TADOConnection> ConnectTo(const std::string& path, bool foreign) {
  auto connection = std::make_unique<platform::access::TADOConnection>();
  connection->SetLoginPrompt(false);
  connection->SetForeign(foreign);
  connection->SetConnectionString(AccessConnectionString(path));
  return connection;
}

// Whether two Windows-form paths name one file (also through links); a missing
// file is compared by its normalised name.
bool SameFile(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  const fs::path pa = platform::WinPathToLinux(a), pb = platform::WinPathToLinux(b);
  std::error_code error;
  if (fs::exists(pa, error) && fs::exists(pb, error)) return fs::equivalent(pa, pb, error);
  return fs::weakly_canonical(pa, error) == fs::weakly_canonical(pb, error);
}

// The columns of `table` on a connection, by upper-cased name, with their declared
// types upper-cased; empty when there is no such table.
std::map<std::string, std::string> DeclaredColumns(platform::access::TADOConnection& connection,
                                                   const std::string& table) {
  platform::access::SqliteStatement statement(connection.Handle(), "SELECT name, upper(type) FROM pragma_table_info(?)",
                                              "");
  statement.BindText(1, table);
  std::map<std::string, std::string> columns;
  while (statement.Step()) columns[platform::GbkUpperAscii(statement.ColumnBytes(0))] = statement.ColumnBytes(1);
  return columns;
}

// A report file's cover table must be the cover table this program makes: every
// column of it one the own table has, of the same declared type, 序号 and 填报单位
// among them. The message (GBK) when it is not, "" when it is.
std::string ForeignCoverRefusal(platform::access::TADOConnection& file, platform::access::TADOConnection& own,
                                const std::string& path) {
  const std::string table = Gbk("封面信息");
  const auto theirs = DeclaredColumns(file, table), mine = DeclaredColumns(own, table);
  bool fits = theirs.contains(Gbk("序号")) && theirs.contains(Gbk("填报单位"));
  for (const auto& [name, type] : theirs) {
    const auto same = mine.find(name);
    fits = fits && same != mine.end() && same->second == type;
  }
  return fits ? std::string() : Gbk("文件中的封面信息不是本程序的封面表，不能接收：") + path;
}

}  // namespace

ReportFile::ReportFile(std::string path, std::string shownName)
    : path_(std::move(path)), shown_(shownName.empty() ? path_ : std::move(shownName)) {}

bool ReportFile::CheckReadable() const {
  try {
    ConnectTo(path_, true)->Open();
    return true;
  } catch (const std::exception& error) {
    CDataOperate::ShowError(platform::Gbk("读取报送文件"), error);
    return false;
  }
}

bool ReportFile::CheckReceivable(const std::vector<ReadTable>& tables) const {
  // The refusal names the file and the first table or column it lacks.
  const auto refuse = [this](const std::string& lacking) {
    CDataOperate::ShowError(Gbk("文件“") + platform::ShownPath(shown_) + Gbk("”不是报表文件：缺少") + lacking + Gbk("。"));
    return false;
  };
  std::unique_ptr<platform::access::TADOConnection> file;
  try {
    file = ConnectTo(path_, true);
    file->Open();
  } catch (const std::exception& error) {
    CDataOperate::ShowError(platform::Gbk("读取报送文件"), error);
    return false;
  }
  for (const ReadTable& read : tables) {
    std::unique_ptr<platform::access::TADOQuery> layout;
    try {
      layout = std::make_unique<platform::access::TADOQuery>();
      layout->SetConnection(file.get());
      layout->SQL().Add("Select * From " + read.table + " Where 1=0");
      layout->Open();
    } catch (const std::exception&) {
      return refuse(Gbk("表") + read.table);
    }
    for (const std::string& column : read.columns)
      if (!layout->FindField(column)) return refuse(Gbk("表") + read.table + Gbk("的列") + column);
  }
  return true;
}

bool ReportFile::ReceiveCover(platform::access::TADOConnection* own) const {
  if (!CheckReadable()) return false;
  auto file = ConnectTo(path_, true);
  try {
    if (const std::string refusal = ForeignCoverRefusal(*file, *own, platform::ShownPath(shown_)); !refusal.empty()) {
      CDataOperate::ShowError(refusal);
      return false;
    }
  } catch (const std::exception& error) {
    CDataOperate::ShowError(error.what());
    return false;
  }
  auto received = CDataOperate::OpenQuery(file.get(), CoverRowSql());
  if (!received) return false;
  if (received->Eof()) return true;  // a file without a cover changes nothing

  const int32_t highest = CDataOperate::QueryInteger(own, Gbk("Select Max(序号) From 封面信息"));
  const std::string unit = received->FieldByName(Gbk("填报单位"))->AsString();
  auto mine = CDataOperate::OpenQuery(
      own, Gbk("Select * From 封面信息 Where 填报单位=") + platform::access::QuoteText(unit));
  if (!mine) return false;
  try {
    if (mine->Eof()) {
      mine->Append();
      // 序号 1 is the own cover even while the table is still empty.
      mine->FieldByName(Gbk("序号"))->SetAsInteger(std::max(highest, 1) + 1);
    } else {
      mine->Edit();
    }
    const std::string autoNumber = Gbk("自动编号"), number = Gbk("序号");
    for (int i = 0; i < received->FieldCount(); ++i) {
      const platform::TField* from = received->Fields(i);
      if (from->FieldName() == autoNumber || from->FieldName() == number) continue;
      if (platform::TField* to = mine->FindField(from->FieldName())) to->SetAsVariant(from->AsVariant());
    }
    mine->Post();
    return true;
  } catch (const std::exception& error) {
    if (mine->State() != platform::TDataSetState::dsBrowse) mine->Cancel();
    CDataOperate::ShowError(platform::Gbk("接收报送文件中的记录"), error);
    return false;
  }
}

bool ReportFile::ExportCover(platform::access::TADOConnection* own) const {
  auto file = ConnectTo(path_, false);
  auto target = CDataOperate::OpenQuery(file.get(), Gbk("Select * From 封面信息"));
  if (!target) return false;
  auto mine = CDataOperate::OpenQuery(own, CoverRowSql());
  if (!mine) return false;
  if (mine->Eof()) return true;
  try {
    target->Append();
    target->FieldByName(Gbk("序号"))->SetAsInteger(1);
    for (const char* name : {"封面标题", "填报单位代码", "填报单位", "负责人", "填表人", "报出时间", "联系电话", "手机"})
      target->FieldByName(Gbk(name))->SetAsString(mine->FieldByName(Gbk(name))->AsString());
    target->Post();
    return true;
  } catch (const std::exception& error) {
    if (target->State() != platform::TDataSetState::dsBrowse) target->Cancel();
    CDataOperate::ShowError(platform::Gbk("写入封面信息"), error);
    return false;
  }
}

std::string RefusedReportTarget(const std::string& exeDir, const std::string& target) {
  if (SameFile(target, exeDir + "data\\vkq.dat") || SameFile(target, exeDir + "vkqblank.dll"))
    return Gbk("不能上报到程序自己的数据文件：") + platform::ShownPath(target);
  return {};
}

std::string PlaceBlankReport(const std::string& exeDir, const std::string& target) {
  const std::string blank = exeDir + "vkqblank.dll";
  if (std::string refused = RefusedReportTarget(exeDir, target); !refused.empty()) return refused;
  // The blank is checked first, so a damaged one is not sent; the copy then replaces
  // the target as a whole (written beside it and renamed over it).
  try {
    platform::access::CheckAccessFile(platform::WinPathToLinux(blank), blank);
  } catch (const std::exception& error) {
    return platform::RefusalText(Gbk("检查空白报表文件"), error);
  }
  std::string bytes;
  if (!platform::ReadWholeFile(blank, bytes)) return Gbk("无法读取文件：") + platform::ShownPath(blank);
  if (!platform::ReplaceWholeFile(target, bytes)) return Gbk("无法写入文件：") + platform::ShownPath(target);
  return {};
}

}  // namespace tools::cover_register
