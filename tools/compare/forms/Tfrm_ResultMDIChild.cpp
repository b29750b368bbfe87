/*
 * Loads a workbook from a template, lays a spreadsheet widget over it and passes its scrolling and
 * selecting on to the peer views. The workbook lives in view_, which the widget, the peers and the
 * save command share. Peers is empty during construction, and until the owner assigns it moves
 * stay in this window.
 */
#include "tools/compare/forms/Tfrm_ResultMDIChild.h"

#include <QVBoxLayout>

#include <utility>

#include "platform/dialogs/DialogService.h"
#include "platform/files/ShownPath.h"
#include "platform/files/WinPath.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "tools/compare/CDataOperate.h"

namespace tools::compare {

namespace {

// Any text other than "A" or "B" counts as the difference, so a misspelt kind raises no error.
ComparisonKind KindOf(const std::string& kind) {
  if (kind == "A") return ComparisonKind::A;
  if (kind == "B") return ComparisonKind::B;
  return ComparisonKind::Difference;
}

}  // namespace

Tfrm_ResultMDIChild::Tfrm_ResultMDIChild(QWidget* owner, std::string templateFile, const std::string& kind)
    : QWidget(owner), templateFile_(std::move(templateFile)) {
  setObjectName("frm_ResultMDIChild");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(platform::Text("A (填报单位：xxxx， data路径：xxxx)"));
  view_.kind = KindOf(kind);
  FormCreate();
  F1Book1 = new TF1Book(view_.book, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(F1Book1);
  F1Book1->TopLeftChanged = [this] {
    if (Peers) HandOverTopLeft(view_, Peers());
  };
  F1Book1->SelChange = [this] {
    if (Peers) HandOverSelection(view_, Peers());
  };
  act_Ctrl_S = new QAction(this);
  act_Ctrl_S->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  // With the default window-wide context, several comparison windows in one frame would make
  // Ctrl+S ambiguous and none would save; this ties it to the window holding the focus.
  act_Ctrl_S->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(act_Ctrl_S);
  connect(act_Ctrl_S, &QAction::triggered, this, [this] { act_Ctrl_SExecute(); });
}

void Tfrm_ResultMDIChild::FormCreate() {
  if (!templateFile_.empty()) {
    std::string error;
    if (!view_.book.Read(templateFile_, &error))
      CDataOperate::ShowError(platform::ShownPath(templateFile_) + ": " + error);
  }
  // Sheets count from 1. A failed read has been reported but does not stop the window from being
  // built.
  for (int sheet = 1; sheet <= view_.book.NumSheets(); ++sheet) {
    view_.book.SetSheet(sheet);
    view_.book.SetShowSelections(true);
    view_.book.SetShowZeroValues(false);
    view_.book.SetShowGridLines(false);
    view_.book.SetViewScale(90);
  }
  view_.book.SetSheet(1);
}

void Tfrm_ResultMDIChild::SetViewScale(int scale) {
  // The flag is saved and put back, not simply set at the end, so a window that was not
  // synchronised stays that way.
  const bool sync = view_.sync;
  view_.sync = false;
  const int current = view_.book.Sheet();
  for (int sheet = 1; sheet <= view_.book.NumSheets(); ++sheet) {
    view_.book.SetSheet(sheet);
    view_.book.SetViewScale(scale);
  }
  view_.book.SetSheet(current);
  view_.sync = sync;
  F1Book1->Reload();
}

void Tfrm_ResultMDIChild::act_Ctrl_SExecute() {
  platform::FileRequest request;
  request.save = true;
  request.filter = "*.xlsx|*.xlsx";
  request.fileName = platform::ToGbk(windowTitle());
  std::optional<std::string> path = platform::Dialogs().FileDialog(request);
  if (!path) return;
  // A name without an extension gets one, "result" becoming "result.xlsx"; "result.xls" is kept as
  // typed.
  if (platform::ExtractFileExt(*path).empty()) *path += ".xlsx";
  std::string error;
  if (!view_.book.Write(*path, &error)) CDataOperate::ShowError(platform::ShownPath(*path) + ": " + error);
}

}  // namespace tools::compare
