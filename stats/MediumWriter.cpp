/*
 * Copies the tables of the chosen sets to the medium, then the manifest that goes with them. Write
 * clears the old manifest, lets CopyTables copy file by file while it drives the progress display,
 * and adds the new manifest last. So a run that fails or is cancelled during the tables leaves no
 * manifest beside them. Report turns the outcome into a message.
 */
#include "stats/MediumWriter.h"

#include <filesystem>

#include "platform/files/WinFile.h"
#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"
#include "stats/TmainData.h"

namespace stats {

// Errors are dropped here, so a caller learns of a missing folder only when it uses it.
void CreateFolderLevels(const std::string& winFolder) {
  std::error_code ignored;
  std::filesystem::create_directories(platform::WinPathToLinux(platform::ExcludeTrailingBackslash(winFolder)),
                                      ignored);
}

MediumWriter::MediumWriter(const ExchangeNames& names, std::vector<int> sets, bool allLevels)
    : names_(names), sets_(std::move(sets)), allLevels_(allLevels) {}

MediumWriter::Outcome MediumWriter::Write(ExchangeProgress& progress) {
  // CopyTables steps once per file, counted as three to a set: two sets give a range of 6.
  progress.SetRange(static_cast<int>(sets_.size()) * 3);
  progress.SetPosition(0);
  if (allLevels_) {
    CreateFolderLevels(names_.MediumTableFolder());
  } else {
    std::error_code ignored;
    // Makes the last folder level only; its parent must already exist.
    std::filesystem::create_directory(platform::WinPathToLinux(names_.MediumTableFolder()), ignored);
  }
  const std::string manifest = names_.MediumManifest();
  // A manifest that stayed would head whatever the copies leave behind.
  if (platform::WinGetFileAttributes(manifest) != -1 && !platform::WinDeleteFile(manifest)) return Outcome::Failed;
  bool cancelled = false;
  const bool copied = CopyTables(progress, cancelled);
  // Tested before the copy result, because CopyTables returns false for a cancel as well.
  if (cancelled) return Outcome::Cancelled;
  if (!copied) return Outcome::Failed;
  return TmainData::mycp(names_.SubmittedManifest(), manifest) ? Outcome::Written : Outcome::Failed;
}

std::string MediumFolderLine(const ExchangeNames& names) {
  static const std::string kFolder1 = platform::Gbk("(上报盘文件夹: ");
  return kFolder1 + names.MediumFolder() + ")";
}

bool MediumWriter::CopyTables(ExchangeProgress& progress, bool& cancelled) {
  for (int set : sets_) {
    for (const char* ext : ExchangeNames::kTableExtensions) {
      const std::string target = names_.MediumTableBase(set) + ext;
      progress.ShowFile(target);
      if (!TmainData::mycp(names_.TempTableBase(set) + ext, target)) return false;
      progress.Step();
      // Asked after each file, so a cancel never cuts a copy short; files already copied stay on
      // the medium.
      if (!progress.Proceed()) {
        cancelled = true;
        return false;
      }
    }
  }
  return true;
}

// A cancelled run shows no message.
void MediumWriter::Report(Outcome outcome, const ExchangeNames& names) {
  static const std::string kWritten = platform::Gbk("\r\n套 表 数 据 上 报 成 功 !\r\n");
  static const std::string kFailed = platform::Gbk("\r\n上报盘文件复制失败，请检查软盘!\r\n");
  if (outcome == Outcome::Written) ExchangeWarning(kWritten);
  else if (outcome == Outcome::Failed) ExchangeWarning(kFailed + MediumFolderLine(names) + "\r\n");
}

}  // namespace stats
