#pragma once
// ComparisonRun: the steps of one comparison that need no window. The three books'
// templates are written from the working file's WebPumpOut into the program folder,
// books A and B are filled from their year rows of the set's year table, the check
// pass writes its report, and each book goes back over its template file. A step that
// fails has shown the error box; the main window decides what follows.
//
// Set and unit numbers reach a statement only as decimal digits: a set number that is
// anything else forms no statement, a unit number that is anything else finds no row.

#include <functional>
#include <memory>
#include <string>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "tools/compare/F1Workbook.h"

namespace tools::compare {

// What the main window remembers of the last parameters.
struct ComparisonChoices {
  std::string setNumber;
  int yearIndexA = -1;
  std::string yearA, unitNumberA, unitNameA;
  int yearIndexB = -1;
  std::string yearB, unitNumberB, unitNameB;
};

enum class ComparedSide { A, B };

// The statement of a side's year row; "" when the set number is no digits.
std::string ComparedRowSql(const ComparisonChoices& choices, ComparedSide side);

// A side's window title (GBK): "A (统计年度：<year>，填报单位：<unit name>)".
std::string ComparedSideCaption(const ComparisonChoices& choices, ComparedSide side);

// The template of one book: its name in WebPumpOut and its file in the program folder.
struct ComparisonTemplate {
  const char* name;  // UTF-8 in the source; GBK in the working file
  const char* file;
};
// The books A, B and B-A, in that order.
extern const ComparisonTemplate kComparisonTemplates[3];

class ComparisonRun {
 public:
  using ConnectionSource = std::function<platform::access::TADOConnection*()>;

  // `exeDir`: the program folder in Windows form with its trailing "\".
  ComparisonRun(std::string exeDir, ConnectionSource connection);

  // The template's bytes written over <exeDir><file>; false after the error box
  // (a missing template, a file that cannot be made).
  bool WriteTemplateFile(const ComparisonTemplate& book) const;
  // WriteTemplateFile for the three books; false at the first that fails.
  bool WriteTemplateFiles() const;
  // The opened year row of a side; nothing when the set number is no digits or after
  // the error box of a failing query.
  std::unique_ptr<platform::access::TADOQuery> OpenComparedRow(const ComparisonChoices& choices,
                                                               ComparedSide side) const;
  // The check pass over the filled books and its report for year B's unit; a report
  // that cannot be written or a pass that fails is told in the error box.
  void WriteCheckReport(F1Workbook& a, F1Workbook& b, F1Workbook& difference,
                        const ComparisonChoices& choices) const;
  // Each book written back over its template file (A, B, B-A); each that fails is
  // told in the error box.
  void WriteBooksBack(F1Workbook& a, F1Workbook& b, F1Workbook& difference) const;

 private:
  std::string exeDir_;
  ConnectionSource connection_;
};

}  // namespace tools::compare
