#pragma once
// The export dialogs of the five template kinds: each lists the templates of its kind
// in the current subsystem database with a tick column, writes the ticked ones into a
// template exchange folder the user picks (导出), and opens the import list on a folder
// (导入). One class serves every kind from the kind's descriptor; the five named
// dialogs are that class for their kind.

#include <QDialog>

#include <optional>
#include <string>

#include "platform/access/TADOQuery.h"
#include "platform/dataset/TDataSource.h"
#include "platform/qt/DataSetModel.h"
#include "shell/maintenance/TemplateKind.h"

class QPushButton;

namespace platform {
class TickGrid;
}

namespace shell {

class TemplateExchangeDialog : public QDialog {
 public:
  TemplateExchangeDialog(QWidget* owner, TemplateKind kind);
  ~TemplateExchangeDialog() override;

  const TemplateKindDescriptor& Kind() const { return kind_; }

  platform::access::TADOQuery Rs;
  platform::TDataSource ds;
  platform::TickGrid* Grid = nullptr;
  QPushButton* btn_Import = nullptr;
  QPushButton* btn_Export = nullptr;
  QPushButton* btn_Exit = nullptr;
  QPushButton* btn_SelectAll = nullptr;
  QPushButton* btn_UnSelectAll = nullptr;

  void FormCreate();
  void btn_ExportClick();
  void btn_ImportClick();
  void btn_SelectAllClick();
  void btn_UnSelectAllClick();
  void btn_ExitClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildGrid();
  void BuildButtons();
  void OpenList();
  // The folder the user picks, or nothing when cancelled.
  std::optional<std::string> AskFolder();
  void Notice(const char* text);

  const TemplateKindDescriptor& kind_;
  platform::DataSetModel model_;
};

class Tfrm_ASS_FixQueryImportAndExport : public TemplateExchangeDialog {
 public:
  explicit Tfrm_ASS_FixQueryImportAndExport(QWidget* owner)
      : TemplateExchangeDialog(owner, TemplateKind::FixQuery) {}
};

class Tfrm_ASS_FixSheetOutImportAndExport : public TemplateExchangeDialog {
 public:
  explicit Tfrm_ASS_FixSheetOutImportAndExport(QWidget* owner)
      : TemplateExchangeDialog(owner, TemplateKind::FixSheetOut) {}
};

class Tfrm_ASS_ProofreadExpressionImportAndExport : public TemplateExchangeDialog {
 public:
  explicit Tfrm_ASS_ProofreadExpressionImportAndExport(QWidget* owner)
      : TemplateExchangeDialog(owner, TemplateKind::ProofreadExpression) {}
};

class Tfrm_ASS_QueryOutFormatImportAndExport : public TemplateExchangeDialog {
 public:
  explicit Tfrm_ASS_QueryOutFormatImportAndExport(QWidget* owner)
      : TemplateExchangeDialog(owner, TemplateKind::QueryOutFormat) {}
};

class Tfrm_ASS_TJListImportAndExport : public TemplateExchangeDialog {
 public:
  explicit Tfrm_ASS_TJListImportAndExport(QWidget* owner) : TemplateExchangeDialog(owner, TemplateKind::TJList) {}
  // Closing does nothing more.
  void FormClose() {}
};

}  // namespace shell
