#include "tools/cover_register/ReportExchange.h"

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "platform/access/JetConversion.h"
#include "platform/files/ShownPath.h"
#include "platform/files/WholeFile.h"
#include "platform/files/WinFile.h"
#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"
#include "tools/common/CDataOperate.h"
#include "tools/cover_register/ReportFile.h"

namespace tools::cover_register {

namespace {

// Removes the report made beside its target however the export ends.
struct AsideReport {
  std::string path;
  ~AsideReport() {
    if (platform::WinGetFileAttributes(path) != -1) platform::WinDeleteFile(path);
  }
};

}  // namespace

platform::FileRequest ReportFileRequest(bool save) {
  using platform::Gbk;
  for (const char* folder : {"C:\\TBSB", "C:\\TBSB\\VKQ"}) {
    std::error_code error;
    std::filesystem::create_directory(platform::WinPathToLinux(folder), error);
  }
  platform::FileRequest request;
  request.save = save;
  request.defaultExt = "dat";
  request.filter = "*.dat|*.dat|*.*|*.*";
  request.fileName = "C:\\TBSB\\VKQ\\vkqsb.dat";
  request.initialDir = "C:\\TBSB\\VKQ";
  return request;
}

ReportExchange::ReportExchange(std::string exeDir, platform::access::TADOConnection* own, RegisterLogic& lx,
                               RegisterLogic& tx)
    : exeDir_(std::move(exeDir)), own_(own), lx_(lx), tx_(tx) {}

bool ReportExchange::Receive() {
  const std::optional<std::string> path = platform::Dialogs().FileDialog(ReportFileRequest(false));
  return path && ReceiveFile(*path);
}

bool ReportExchange::ReceiveFile(const std::string& path) {
  if (!platform::access::IsJetDatabaseFile(path)) return Merge(path, path);
  std::unique_ptr<platform::access::TJetConvertedCopy> converted;
  try {
    converted = std::make_unique<platform::access::TJetConvertedCopy>(path);
  } catch (const std::exception& error) {
    CDataOperate::ShowError(platform::Gbk("读取报送文件"), error);
    return false;
  }
  return Merge(converted->Path(), path);
}

bool ReportExchange::Merge(const std::string& path, const std::string& shownName) {
  const ReportFile file(path, shownName);
  // Every table and column the steps read is checked first, and the steps merge in one
  // transaction: a file refused at any step leaves the working file as it was.
  std::vector<ReportFile::ReadTable> read{{platform::Gbk("封面信息"), {platform::Gbk("序号"), platform::Gbk("填报单位")}}};
  for (const RegisterLogic* logic : {&lx_, &tx_}) {
    ReportFile::ReadTable table{logic->Info().table, logic->Info().keyColumns};
    table.columns.push_back(platform::Gbk("序号"));
    read.push_back(std::move(table));
  }
  if (!file.CheckReceivable(read)) return false;
  const auto undo = [this] {
    if (own_->InTransaction()) own_->RollbackTrans();
    // The registers showed the rows merged before the failure.
    lx_.ReloadRecords();
    tx_.ReloadRecords();
  };
  own_->BeginTrans();
  try {
    if (file.ReceiveCover(own_) && lx_.ReceiveRecords(path) && tx_.ReceiveRecords(path)) {
      own_->CommitTrans();
      return true;
    }
  } catch (...) {
    undo();
    throw;
  }
  undo();
  return false;
}

bool ReportExchange::Export() {
  const std::optional<std::string> path = platform::Dialogs().FileDialog(ReportFileRequest(true));
  return path && WriteReport(*path);
}

bool ReportExchange::WriteReport(const std::string& path) {
  // The report is made whole beside the target and checked; only then does it replace
  // the target, as a whole, so any failure leaves an earlier file there as it was.
  if (const std::string refused = RefusedReportTarget(exeDir_, path); !refused.empty()) {
    CDataOperate::ShowError(refused);
    return false;
  }
  const std::string aside = path + ".part";
  const AsideReport cleanup{aside};
  if (const std::string error = PlaceBlankReport(exeDir_, aside); !error.empty()) {
    CDataOperate::ShowError(error);
    return false;
  }
  if (!ReportFile(aside).ExportCover(own_) || !lx_.ExportRecords(aside) || !tx_.ExportRecords(aside)) return false;
  if (!ReportFile(aside).CheckReadable()) return false;
  std::string bytes;
  if (!platform::ReadWholeFile(aside, bytes) || !platform::ReplaceWholeFile(path, bytes)) {
    CDataOperate::ShowError(platform::Gbk("无法写入文件：") + platform::ShownPath(path));
    return false;
  }
  platform::Dialogs().ShowMessage(platform::Gbk("上报完成！"));
  return true;
}

}  // namespace tools::cover_register
