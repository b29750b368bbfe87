#pragma once
// ReportSetReceiver: merges the report sets of a submission medium into one local
// unit, set by set. For every chosen set that exists locally:
// - engine medium: sb<set> is copied into temp\ and read and checked whole first
//   (ReceivedTable); only then, in one post, the unit's row is made or updated (its
//   name only when empty, the reporter and telephone from the medium) and takes
//   every 表N, 附表N and 表N标志 of its received row that the local table has (a
//   field the received table lacks is left alone);
// - DOS medium: each <N>.dbf and <N>b.dbf is copied and read first; only then, in one
//   post, the unit's row is made or updated as above, each file read becomes the cell
//   text of 表N or 附表N (a file the medium lacks leaves its field) and every 表N标志
//   becomes 9. A file that cannot be copied or read refuses the set with its
//   "接收失败" message naming the file.
// A received table that cannot be copied, read or converted, that holds none of the
// set's fields, or that does not hold exactly one row, gives the set's "接收失败"
// message with what is wrong and leaves the set's data as it was, byte for byte; the
// job goes on with the next set. A cancelled set is not changed either. The batch
// receive merges through the same steps.

#include <optional>
#include <string>
#include <vector>

#include "engine/sql/TKORVELTable.h"
#include "stats/ExchangeNames.h"
#include "stats/ExchangeProgress.h"
#include "stats/ReceivedTable.h"

namespace stats {

// The target unit of a receive: a list text "<编号>.<单位>".
struct ReceiveUnit {
  int number = 0;
  std::string name;
};
// Nothing when the text has no "." or its number is no unit number.
std::optional<ReceiveUnit> ParseReceiveUnit(const std::string& item);

// The "接收失败" message of a received file under `head` (the kind of file), with the
// line that says what is wrong with it when known.
void SayReceiveFailed(const std::string& head, const std::string& file, ReceivedDamage damage = ReceivedDamage::None);

class ReportSetReceiver {
 public:
  enum class Mode { Engine, Dos };

  ReportSetReceiver(const ExchangeNames& names, Mode mode, ExchangeProgress& progress);
  ~ReportSetReceiver();

  // Receives the sets of `setItems` into the unit of `unitItem`. False, after its
  // message, when the unit item is unusable (nothing received).
  bool Receive(const std::string& unitItem, const std::vector<std::string>& setItems, const std::string& reporter,
               const std::string& phone);

  // --- the steps, shared with the batch receive ---
  // Whether the set has its tables here; says so when not.
  bool SetCreated(int set);
  // Copies sb<set> from the medium into temp\ (Adbf closed first). False after the
  // file's message when a copy failed, or with `cancelled` set once the operator
  // cancelled.
  bool CopySubmissionTable(int set, bool& cancelled);
  // Reads the copied sb<set> and, when it is sound, makes or updates the unit's row
  // of the set's data table with the reporter, the telephone and the received row:
  // the only row of the table, or the unit's row when `batch` (a batch without it
  // changes nothing). A refused table changes nothing and is said.
  void MergeSubmissionTable(int set, const ReceiveUnit& unit, const std::string& reporter, const std::string& phone,
                            bool batch);

  korvel::TKORVELTable jsdbf, Adbf;

 private:
  void OpenDataTable(int set);
  // Positions jsdbf on the unit's row in edit, or appends it; fills 单位 when empty,
  // the reporter and the telephone.
  void EditUnitRow(const ReceiveUnit& unit, const std::string& reporter, const std::string& phone);
  bool ReceiveEngineSet(int set, const ReceiveUnit& unit, const std::string& reporter, const std::string& phone);
  // The DOS receive of one set; false once the operator cancelled (the set unchanged).
  bool ReceiveDosSet(int set, const ReceiveUnit& unit, const std::string& reporter, const std::string& phone);
  enum class DosRead { Read, Missing, Refused, Cancelled };
  // Copies and reads the file of a 表N or 附表N field into `text`; `source` is the
  // medium's file.
  DosRead ReadDosField(int set, const std::string& fieldName, std::string& source, std::string& text);
  // The "接收失败" message of a set's table file, ext one of .dat, .blb, .idx, with
  // the line that says what is wrong with the received table, when known.
  void SayCopyFailed(int set, const char* ext, ReceivedDamage damage = ReceivedDamage::None);
  static const std::string& DataFileHead();

  const ExchangeNames& names_;
  Mode mode_;
  ExchangeProgress& progress_;
};

}  // namespace stats
