/*
 * Asks for confirmation and then clears report sets or sub-tables, as mode says. Button1Click does
 * the work on the calling thread, painting after each progress text, and accepts the form even
 * when the clearing threw, once the error has been handled.
 */
#include "stats/forms/Tclear.h"

#include <QCoreApplication>
#include <QLabel>

#include "platform/errors/ApplicationException.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "stats/DataClearing.h"
#include "stats/TmainData.h"

using platform::Text;

namespace stats {

namespace {

// Paints what changed; the buttons are hidden, so no click starts anything meanwhile.
void LetPendingMessagesRun() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace

Tclear::Tclear(TmainData& main, QWidget* parent) : ConfirmedWorkForm(parent), main_(main) {
  setObjectName("Tclear");
  resize(360, 140);
}

void Tclear::showEvent(QShowEvent* event) {
  ConfirmedWorkForm::showEvent(event);
  setWindowTitle(mode == Mode::ReportSets ? Text("套表数据清除") : Text("子表数据清除"));
  // Set again at each show, because Button1Click leaves its progress text in the label.
  Label1->setText(Text("您真的要清除数据吗?"));
}

void Tclear::Button1Click() {
  const bool sets = mode == Mode::ReportSets;
  Label1->setText(sets ? Text("正在清除套表数据") : Text("正在清除子表数据"));
  ShowButtons(false);
  // Puts the new text on the screen and takes the buttons off it before the clearing holds up the
  // event loop.
  LetPendingMessagesRun();
  DataClearing clearing(main_);
  clearing.onProgress = [this](const std::string& text) {
    ShowProgress(text);
    LetPendingMessagesRun();
  };
  try {
    if (sets) clearing.ClearReportSets(reportSets);
    else clearing.ClearChosenSubTables();
  } catch (...) {
    platform::HandleApplicationException(std::current_exception());
  }
  accept();
}

void Tclear::done(int result) {
  main_.data.SetFiltered(false);
  main_.zb.SetFiltered(false);
  ConfirmedWorkForm::done(result);
}

}  // namespace stats
