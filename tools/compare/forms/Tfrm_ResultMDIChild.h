#pragma once
// Tfrm_ResultMDIChild: one comparison window, A, B or B-A, holding a spreadsheet
// loaded from its template. While its synchronisation flag is set, its scrolling and
// selecting are handed to the other comparison windows; Ctrl+S saves its workbook.

#include <QAction>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "tools/compare/ComparisonSync.h"
#include "tools/compare/forms/TF1Book.h"

namespace tools::compare {

class Tfrm_ResultMDIChild : public QWidget {
 public:
  // `templateFile`: the workbook read at creation (Windows form; "" none); `kind`:
  // "A", "B" or "B-A".
  Tfrm_ResultMDIChild(QWidget* owner, std::string templateFile, const std::string& kind);

  // The views of every comparison window, this one's included.
  std::function<std::vector<ComparisonView*>()> Peers;

  ComparisonView& Comparison() { return view_; }
  F1Workbook& Book() { return view_.book; }
  const std::string& TemplateFile() const { return templateFile_; }
  bool Synchronised() const { return view_.sync; }
  void SetSynchronised(bool on) { view_.sync = on; }
  // Shows the book again after it was filled.
  void Reload() { F1Book1->Reload(); }

  void SetViewScale(int scale);
  void act_Ctrl_SExecute();

  TF1Book* F1Book1;
  QAction* act_Ctrl_S;

 private:
  void FormCreate();

  std::string templateFile_;
  ComparisonView view_;
};

}  // namespace tools::compare
