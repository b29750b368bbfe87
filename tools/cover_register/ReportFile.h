#pragma once
// ReportFile: the cover's part of a report file, the file one office sends to the
// office above it. A report file has the working file's layout; it is made from the
// blank working file, gets the sender's cover as its row 1 and the registers after it.
// A receive merges a report file's cover into the own 封面信息; an export writes the
// own cover into a new report file.

#include <string>
#include <vector>

#include "platform/access/TADOConnection.h"

namespace tools::cover_register {

class ReportFile {
 public:
  // `path`: the report file (Windows form); `shownName`: the file the messages name,
  // when `path` is a converted copy of it ("": `path`).
  explicit ReportFile(std::string path, std::string shownName = {});

  // Merges the file's cover row into the own 封面信息 on `own`: the row of the same
  // 填报单位 is updated, else a row is added after the own cover (序号 above 1 even
  // on an empty table, since 序号 1 is the own cover). A file that cannot be opened,
  // fails the check of its pages or lacks the table shows the error box and merges
  // nothing; false then.
  bool ReceiveCover(platform::access::TADOConnection* own) const;

  // Writes the own cover row (序号 1) as the file's row 1; nothing when there is none.
  // False after the error box.
  bool ExportCover(platform::access::TADOConnection* own) const;

  // Opens the file read-only and checks its pages; the error box and false when it fails.
  bool CheckReadable() const;

  // A table a receive reads and the columns it reads by name.
  struct ReadTable {
    std::string table;
    std::vector<std::string> columns;
  };
  // Whether the file opens and holds every table and column a receive reads, before
  // anything is merged; the error box naming the file and what it lacks, and false,
  // when it does not.
  bool CheckReceivable(const std::vector<ReadTable>& tables) const;

 private:
  std::string path_;
  std::string shown_;
};

// Why `target` cannot take a report: it is the working file or the blank itself (the
// message, GBK); "" when it can.
std::string RefusedReportTarget(const std::string& exeDir, const std::string& target);

// Puts a copy of the blank working file <exeDir>vkqblank.dll at `target` (Windows
// form) for an export. The working file and the blank themselves are refused, and a
// damaged blank is not copied. The copy replaces the target as a whole, so a failure
// leaves an existing target as it was. The message (GBK) of what failed, "" when the
// copy is in place.
std::string PlaceBlankReport(const std::string& exeDir, const std::string& target);

}  // namespace tools::cover_register
