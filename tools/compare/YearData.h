#pragma once
// YearData: the statistics years that the comparison tool keeps in the working file,
// one copy per year of the statistics program's report sets 6, 7, 31 and 83 in the
// tables Data6, Data7, Data31 and Data83. It lists the years, deletes one, and
// imports a statistics data folder as a year; the year manager and its import dialog
// are thin windows over it.
//
// An import replaces a set's year in one transaction of the working file: the old
// rows are deleted and the folder's units inserted, so a failure on the way (a source
// that cannot be read, a full disk) rolls back to the old rows and is shown in the
// error box; the other sets go on. A set whose folder is missing just loses the year.

#include <functional>
#include <string>
#include <vector>

#include "platform/access/TADOConnection.h"

namespace tools::compare {

// The name a report set's rows carry in 套表名称 (GBK); "" for another set.
std::string YearSetName(const std::string& set);

// The year list's statement: each year once, newest first.
std::string YearListSql();
// Whether the year (as 统计年度 text) is in any of the year tables.
std::string YearExistsSql(const std::string& year);

class YearData {
 public:
  using ConnectionSource = std::function<platform::access::TADOConnection*()>;

  // `exeDir`: the program folder in Windows form with its trailing "\"; `connection`
  // gives the shared connection to the working file.
  YearData(std::string exeDir, ConnectionSource connection);

  // The year of the cover (封面标题 of 序号 1 without "年离（退）休干部统计表"); "" when
  // there is no cover row.
  std::string CoverYear() const;
  // 封面标题 of 序号 1 as stored.
  std::string CoverTitle() const;
  // <exeDir>Data: the statistics program's own data folder.
  std::string OwnDataFolder() const;

  // The years of any year table, each once, newest first; none after the error box.
  std::vector<std::string> Years() const;
  // Runs the four year deletes (each failure in the error box).
  void DeleteYear(const std::string& year) const;
  // Whether a year table holds the year.
  bool YearExists(const std::string& year) const;

  // Replaces the year of each set from `folder` (a statistics data folder); true when
  // no set failed.
  bool ImportYear(const std::string& year, const std::string& folder) const;
  // Replaces the set's year from <folder><set>\data; false after the error box. A
  // missing set folder only deletes the set's year.
  bool ImportSet(const std::string& year, const std::string& folder, const std::string& set) const;
  // Replaces the cover year from the program's own Data folder; nothing without a
  // cover year. Silent but for the error box of a failed set; true when none failed.
  bool ReimportCoverYear() const;

  // Whether at least one set folder of `folder` opens as a statistics table.
  static bool IsDataFolder(const std::string& folder);
  static bool CanOpenSetFolder(const std::string& folder, const std::string& set);

  // The shared connection to the working file.
  platform::access::TADOConnection* Connection() const { return connection_(); }

 private:
  void CopySetRows(const std::string& year, const std::string& setFolder, const std::string& set) const;

  std::string exeDir_;
  ConnectionSource connection_;
};

// The delete of one set's year: "Delete From Data6  Where 统计年度='2012'" and so on.
std::string YearDeleteSql(const std::string& set, const std::string& year);

}  // namespace tools::compare
