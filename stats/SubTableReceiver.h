#pragma once
// SubTableReceiver: merges chosen sub-tables of a submission medium's current report
// set into one local unit (the row the main window's data table stands on). Every
// received sub-table is marked 9 (entered, not passed); the reporter and telephone
// stay. An engine medium's table must hold exactly one row; a sub-table it lacks is
// left alone, its status too; the chosen sub-tables change in one post, and a table
// that holds none of them or whose values do not fit is said and changes nothing.
// A DOS file that cannot be copied or read is said and the next sub-table follows.

#include <string>
#include <vector>

#include "engine/sql/TKORVELTable.h"
#include "stats/ExchangeNames.h"
#include "stats/ExchangeProgress.h"
#include "stats/ReceivedTable.h"
#include "stats/ReportSetReceiver.h"

namespace stats {

class SubTableReceiver {
 public:
  // `data`: the current set's data table; `set`: the current set's number.
  SubTableReceiver(const ExchangeNames& names, ReportSetReceiver::Mode mode, ExchangeProgress& progress,
                   korvel::TKORVELTable& data, int set);
  ~SubTableReceiver();

  // Receives the sub-tables of `subTableItems` ("<N>.<表名>") into the unit `unitNumber`.
  void Receive(int unitNumber, const std::vector<std::string>& subTableItems);

  korvel::TKORVELTable Adbf;

 private:
  static std::vector<int> ChosenNumbers(const std::vector<std::string>& subTableItems);
  // Copies sb<set> into temp\ and opens it in Adbf; false after its message when it
  // cannot be copied or read, or does not hold one row.
  bool TakeEngineTable();
  // The chosen sub-tables of Adbf's row into the unit's row, in one post or not at all.
  void MergeEngineSubTables(const std::vector<int>& numbers);
  void ReceiveDosSubTable(int number);
  // Stores a DOS file's cell text in `fieldName` and marks `statusName` (when given)
  // 9; false when the file cannot be copied or read.
  bool StoreDosFile(const std::string& fileName, char recordEnd, const std::string& fieldName,
                    const std::string& statusName);

  const ExchangeNames& names_;
  ReportSetReceiver::Mode mode_;
  ExchangeProgress& progress_;
  korvel::TKORVELTable& data_;
  int set_;
};

}  // namespace stats
