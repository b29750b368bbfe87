#pragma once
// The check pass of a comparison: in one pass over the sheets it writes year B minus
// year A into book B-A, marks in red the cells that need attention and makes the
// lines of the text report 比对结果.txt. Sheets 1 and 6 set year B's opening count
// against year A's closing count; sheet 2 reports rises, sheets 3 to 5 rises outside
// the age columns and a total of year B that its age columns do not explain, sheet 7
// falls. A difference is reported as a whole number cut toward zero.

#include <string>
#include <vector>

#include "tools/compare/F1Workbook.h"

namespace tools::compare {

struct ReportSubject {
  std::string yearB, unitNumberB, unitNameB;  // GBK
  std::string when;                           // "yyyy-mm-dd hh:nn:ss"
};

// The pass over the books; the report's lines. A party-branch count that is no whole
// number ends it with the conversion error (platform::EConvertError).
std::vector<std::string> RunCheckPass(F1Workbook& a, F1Workbook& b, F1Workbook& difference,
                                      const ReportSubject& subject);

// The report's file: GBK lines, each ended by CR LF.
std::string ReportFileBytes(const std::vector<std::string>& lines);

// RunCheckPass, then <exeDir>比对结果.txt written over any earlier one and opened for
// the user (a failing opener is ignored). False when the file could not be written.
bool WriteCheckReport(F1Workbook& a, F1Workbook& b, F1Workbook& difference, const ReportSubject& subject,
                      const std::string& exeDir);

// The current local time as the report's first lines give it.
std::string ReportTimeNow();

}  // namespace tools::compare
