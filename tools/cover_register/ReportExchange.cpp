#include "tools/cover_register/ReportExchange.h"

#include <filesystem>
#include <utility>

#include "platform/Gbk.h"
#include "platform/WinPath.h"
#include "tools/common/CDataOperate.h"
#include "tools/cover_register/ReportFile.h"

namespace tools {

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
  const ReportFile file(path);
  if (!file.CheckReadable() || !file.ReceiveCover(own_)) return false;
  // After a failed step the receive stops there.
  return lx_.ReceiveRecords(path) && tx_.ReceiveRecords(path);
}

bool ReportExchange::Export() {
  const std::optional<std::string> path = platform::Dialogs().FileDialog(ReportFileRequest(true));
  return path && WriteReport(*path);
}

bool ReportExchange::WriteReport(const std::string& path) {
  if (const std::string error = PlaceBlankReport(exeDir_, path); !error.empty()) {
    CDataOperate::ShowError(error);
    return false;
  }
  if (!ReportFile(path).ExportCover(own_) || !lx_.ExportRecords(path) || !tx_.ExportRecords(path)) return false;
  platform::Dialogs().ShowMessage(platform::Gbk("上报完成！"));
  return true;
}

}  // namespace tools
