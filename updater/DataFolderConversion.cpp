#include "updater/DataFolderConversion.h"

#include "platform/access/JetConversion.h"
#include "platform/errors/RefusalText.h"
#include "platform/files/ShownPath.h"
#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"

namespace updater {

DataFolderConversion ConvertDataFolderJetFiles(const std::string& folder) {
  // The converter the update carried, not one beside the update program: the two may
  // come from different builds, and only the installed one stays with the folder.
  struct ConverterOfFolder {
    explicit ConverterOfFolder(const std::string& folder)
        : previous(platform::access::SetJetImportProgram(platform::WinPathToLinux(platform::JoinWinPath(folder, "jet-import")))) {}
    ~ConverterOfFolder() { platform::access::SetJetImportProgram(previous); }
    std::string previous;
  } converter(folder);

  DataFolderConversion result;
  for (const auto& outcome : platform::access::ConvertJetFilesOfDataFolder(platform::JoinWinPath(folder, "data"))) {
    if (!outcome.problem.empty()) {
      result.problems.push_back(outcome.problem);
      continue;
    }
    ++result.converted;
    for (const std::string& note : outcome.notes)
      result.notes.push_back(platform::Gbk("文件") + platform::NameInQuotes(platform::ShownPath(outcome.file)) +
                             platform::Gbk("：") + note);
  }
  return result;
}

}  // namespace updater
