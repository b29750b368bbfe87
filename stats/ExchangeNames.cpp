/*
 * Derives file numbers from a system number and builds from them the Windows paths of the exchange
 * files. The constructor fixes both derived numbers once, and the path methods only join strings,
 * without touching the disk. Paths on the medium go through InFolder, while local ones are
 * appended directly to the program folder, which must therefore end in a backslash. Names ending
 * in "Base" carry no extension.
 */
#include "stats/ExchangeNames.h"

#include <algorithm>
#include <cstdint>

#include "platform/files/WinPath.h"
#include "platform/text/DecimalDigits.h"
#include "platform/text/Gbk.h"
#include "platform/text/NumberText.h"

namespace stats {
namespace {

// The catalogue's 编号 is a signed 16-bit number.
constexpr int kHighestSetNumber = 32767;

// `folder` "\" `name`: also after a bare drive ("A:" gives "A:\name").
std::string InFolder(const std::string& folder, std::string_view name) {
  // A folder that already ends in a delimiter gets no second one, so "C:\" and "C:\data" both join
  // correctly.
  const bool separated = !folder.empty() && platform::IsPathDelimiter(folder.back());
  return folder + (separated ? "" : "\\") + std::string(name);
}

}  // namespace

std::optional<int> ExchangeSetNumber(std::string_view text) {
  if (!platform::AllDecimalDigits(text)) return std::nullopt;
  // For a text of zeros alone the search gives npos, which substr would reject by throwing; min
  // turns it into an empty rest, and the value is 0.
  const size_t first = std::min(text.find_first_not_of('0'), text.size());
  // Leading zeros do not count, so "000012" gives 12. Five digits at most keep the sum below
  // within int; the range test then refuses 32768 to 99999.
  if (text.size() - first > 5) return std::nullopt;
  int value = 0;
  for (char c : text.substr(first)) value = value * 10 + (c - '0');
  if (value > kHighestSetNumber) return std::nullopt;
  return value;
}

// "12.name" gives 12; an item without a dot gives nothing, even if it is all digits.
std::optional<int> ExchangeSetNumberOfItem(std::string_view item) {
  const size_t dot = item.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  return ExchangeSetNumber(item.substr(0, dot));
}

std::string ExchangeFileNumber(const std::string& systemNumber) {
  const std::optional<int64_t> value = platform::TextToInt(systemNumber);
  if (!value || *value < 1) return systemNumber;
  // System 131 gives "31" and 106 gives "6"; a multiple of 100 gives "0".
  return std::to_string(*value % 100);
}

std::string DosSystemNumber(const std::string& fileNumber) {
  if (fileNumber == "6") return "4";
  if (fileNumber == "31") return "30";
  return fileNumber;
}

std::string SubmissionTableName(int set) { return "sb" + std::to_string(set); }

// Members are initialised in the order the class declares them, so systemNumber_ must stay
// declared before n_, and n_ before m_. n_ is computed from the member because the parameter has
// been moved from. For system 106, n_ is "6" and m_ is "4".
ExchangeNames::ExchangeNames(std::string exeDir, std::string medium, std::string systemNumber)
    : exeDir_(std::move(exeDir)),
      medium_(std::move(medium)),
      systemNumber_(std::move(systemNumber)),
      n_(ExchangeFileNumber(systemNumber_)),
      m_(DosSystemNumber(n_)) {}

std::string ExchangeNames::MediumFolder() const { return platform::Utf8ToGbk(platform::WinPathToLinux(medium_)); }

std::string ExchangeNames::MediumManifest() const { return InFolder(medium_, "sbtb" + n_ + ".dat"); }
std::string ExchangeNames::MediumTableFolder() const { return InFolder(medium_, "dat" + n_); }
std::string ExchangeNames::MediumTableBase(int set) const {
  return InFolder(MediumTableFolder(), SubmissionTableName(set));
}
std::string ExchangeNames::MediumDosUnit() const { return InFolder(medium_, "sbdw.txt"); }
std::string ExchangeNames::MediumDosSets() const { return InFolder(medium_, "tb" + m_ + ".dbf"); }
std::string ExchangeNames::MediumDosFile(int set, std::string_view fileName) const {
  return InFolder(InFolder(medium_, std::to_string(set)), fileName);
}

// Uses the full system number, whereas ReceivedManifest uses the reduced one: for system 131 they
// are sbtb131.dat and sbtb31.dat, but for system 31 both name the same file.
std::string ExchangeNames::SubmittedManifest() const { return exeDir_ + "public\\sbtb" + systemNumber_ + ".dat"; }
std::string ExchangeNames::ReceivedManifest() const { return exeDir_ + "public\\sbtb" + n_ + ".dat"; }
std::string ExchangeNames::LocalDosUnit() const { return exeDir_ + "public\\sbdw.txt"; }
std::string ExchangeNames::LocalDosSets() const { return exeDir_ + "public\\tb" + m_ + ".dbf"; }
std::string ExchangeNames::InstalledDosSets() const { return exeDir_ + "public\\zur" + m_ + ".dbf"; }
std::string ExchangeNames::LocalDosZb() const { return exeDir_ + "public\\zb.dbf"; }
std::string ExchangeNames::BatchUnitsBase() const { return exeDir_ + "public\\tmpdata"; }
std::string ExchangeNames::TempFolder() const { return exeDir_ + "temp\\"; }
std::string ExchangeNames::TempTableBase(int set) const { return TempFolder() + SubmissionTableName(set); }
std::string ExchangeNames::TempFile(std::string_view fileName) const { return TempFolder() + std::string(fileName); }
std::string ExchangeNames::SetFolder(int set) const { return exeDir_ + "data\\" + std::to_string(set) + "\\"; }
// SetFolder already ends in a backslash, so the name is appended directly.
std::string ExchangeNames::QueryTableBase(int set) const { return SetFolder(set) + "tmp"; }

}  // namespace stats
