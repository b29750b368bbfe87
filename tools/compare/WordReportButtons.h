#pragma once
// WordReportButtons: the three Word buttons of the big-table window without the
// window. Each click writes its report into a document of its own, saves it as
// Y + the button's caption + ".docx" in a new folder under the temporary folder and
// opens it; when the desktop has no program for .docx documents or the document could
// not be opened, the status bar and an error box say where it was saved. A stopped or
// failed report is still saved and opened with what it holds.
//
// "分地区离休情况" is a toggle: while its report runs the button alone stays enabled,
// captioned "停止"; a click then (delivered through the report's step hook, which lets
// pending events run) sets the stop flag, restores the caption and enables the
// buttons, and the report ends after the step in progress. A failed report leaves the
// buttons as it had them (disabled; the caption "停止").

#include <functional>
#include <string>

#include "platform/access/TADOConnection.h"
#include "tools/compare/WordReports.h"
#include "tools/compare/WordSelection.h"

namespace tools::compare {

class WordReportButtons {
 public:
  // What the buttons change on their window.
  struct Window {
    std::function<void(bool)> enableButtons;  // all four buttons
    std::function<void(bool)> enableLx;       // "分地区离休情况" alone
    std::function<std::string()> lxCaption;   // GBK
    std::function<void(const std::string&)> setLxCaption;
    std::function<void(const std::string&)> status;
    std::function<void()> pendingEvents;
  };

  WordReportButtons(platform::access::TADOConnection* connection, std::string year, Window window);

  void btn_Word_LXClick();
  void btn_Word_SimpleClick();
  void btn_Word_DescriptionClick();

  bool StopFlag() const { return stop_; }
  // The document the last report was saved as (Windows form); "" before any.
  const std::string& LastDocument() const { return lastDocument_; }
  // Today's date as the note ends with it: "2015年03月07日" (GBK). The local date
  // unless a test sets another.
  std::function<std::string()> Today;

 private:
  using Writer = std::function<void(WordSelection&, const ReportContext&)>;
  // Writes, saves and opens one report; false when it failed (its box shown).
  bool Report(const std::string& caption, const Writer& write);
  void SaveAndOpen(const WordSelection& selection, const std::string& caption);

  platform::access::TADOConnection* connection_;
  std::string year_;
  Window window_;
  bool stop_ = false;
  std::string lastDocument_;
};

// The caption of the toggle while its report runs.
std::string StopCaption();

}  // namespace tools::compare
