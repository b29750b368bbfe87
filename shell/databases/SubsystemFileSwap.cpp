/*
 * Ties each subsystem database file to the TOVU_SysName rows carrying its number, so that an
 * interrupted swap can be completed or undone. SettleSubsystemFiles scans the data folder for
 * intent files and passes the database name behind each to SettleSubsystemFile. That takes the
 * number out of the name and gives SettleSwap a callback computing SubsystemRowsDigest.
 */
#include "shell/databases/SubsystemFileSwap.h"

#include <exception>
#include <optional>
#include <vector>

#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/files/FolderTree.h"
#include "platform/files/SwapIntent.h"

namespace shell {
namespace {

const std::string kSubsystemStemPrefix = "TOVU_DAT";
const std::string kSubsystemFileEnding = ".mdb";

// The number that a subsystem file's name carries; nothing for another name.
std::optional<std::string> NumberOfSubsystemFile(const std::string& fileName) {
  // The size test demands at least one character between prefix and ending: "TOVU_DAT05.mdb" gives
  // "05", "TOVU_DAT.mdb" gives nothing. Case matters.
  if (!fileName.starts_with(kSubsystemStemPrefix) || !fileName.ends_with(kSubsystemFileEnding) ||
      fileName.size() <= kSubsystemStemPrefix.size() + kSubsystemFileEnding.size())
    return std::nullopt;
  return fileName.substr(kSubsystemStemPrefix.size(), fileName.size() - kSubsystemStemPrefix.size() - kSubsystemFileEnding.size());
}

std::string SubsystemFileName(const std::string& winPath) {
  const size_t slash = winPath.find_last_of('\\');
  return slash == std::string::npos ? winPath : winPath.substr(slash + 1);
}

}  // namespace

std::string SubsystemRowsDigest(platform::access::TADOConnection* system, const std::string& number) {
  try {
    platform::access::TADOQuery query;
    query.SetConnection(system);
    query.SQL().Add("Select ANO From TOVU_SysName Where ANO = :Ano");
    query.Parameters().ParamByName("Ano").SetAsString(number);
    query.Open();
    std::vector<std::vector<std::optional<std::string>>> rows;
    // Only ANO enters the digest, so a change to another column, such as NAME, does not affect the
    // comparison.
    for (query.First(); !query.Eof(); query.Next()) rows.push_back({query.FieldByName("ANO")->AsString()});
    return platform::RowsDigest(std::move(rows));
  } catch (const std::exception&) {
    return {};
  }
}

bool SettleSubsystemFile(const std::string& file, platform::access::TADOConnection* system) {
  const std::optional<std::string> number = NumberOfSubsystemFile(SubsystemFileName(file));
  if (!number) return false;
  // The callback holds number by reference and is therefore valid only during this call.
  const platform::SwapSettlement settled =
      platform::SettleSwap(file, [system, &number] { return SubsystemRowsDigest(system, *number); });
  return settled != platform::SwapSettlement::Running && settled != platform::SwapSettlement::Failed;
}

void SettleSubsystemFiles(const std::string& dbPath, platform::access::TADOConnection* system) {
  const std::string intentEnding = platform::SwapIntentFile(kSubsystemFileEnding);
  for (const platform::FolderEntry& entry : platform::ListFolderEntries(dbPath)) {
    if (entry.folder || !entry.name.ends_with(intentEnding)) continue;
    // Cuts the intent suffix but keeps ".mdb". With an intent ending of 6 characters, a
    // 16-character entry keeps 16 - 6 + 4 = 14, the length of "TOVU_DAT05.mdb".
    const std::string fileName = entry.name.substr(0, entry.name.size() - intentEnding.size() + kSubsystemFileEnding.size());
    // The result is dropped on purpose of the loop: one file that fails does not keep the others
    // from being settled.
    if (NumberOfSubsystemFile(fileName)) SettleSubsystemFile(dbPath + "\\" + fileName, system);
  }
}

}  // namespace shell
