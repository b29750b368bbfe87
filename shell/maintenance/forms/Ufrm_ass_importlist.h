#pragma once
// Tfrm_ASS_ImportList: the templates of one kind in a template exchange folder, with a
// tick column; 确定 imports the ticked ones into the current subsystem database. The
// kind string chooses the folder table listed and the importer; another string lists
// and imports nothing. The folder table is checked before it is listed: a table of
// another layout does not open and the layer's error names the field.

#include <QDialog>

#include <string>

#include "platform/dataset/TDataSource.h"
#include "platform/paradox/TQuery.h"
#include "platform/qt/DataSetModel.h"

class QPushButton;

namespace platform {
class TickGrid;
}

namespace shell {

struct TemplateKindDescriptor;

class Tfrm_ASS_ImportList : public QDialog {
 public:
  Tfrm_ASS_ImportList(QWidget* owner, std::string kind, std::string folder);
  ~Tfrm_ASS_ImportList() override;

  const std::string& Kind() const { return kind_; }
  const std::string& Folder() const { return folder_; }

  platform::TDataSource ds;
  platform::TickGrid* Grid = nullptr;
  platform::TQuery RsCXTJMASTER;
  platform::TQuery RsTBList;
  platform::TQuery RsXHK;
  platform::TQuery RsCXJGMASTER;
  platform::TQuery RsTJLIST;
  QPushButton* btn_Ok = nullptr;
  QPushButton* btn_Cancel = nullptr;
  QPushButton* btn_SelectAll = nullptr;
  QPushButton* btn_UnSelectAll = nullptr;

  void FormCreate();
  void FormClose() {}
  void btn_OkClick();
  void btn_CancelClick();
  void btn_SelectAllClick();
  void btn_UnSelectAllClick();

  void LoadCXTJMaster();
  void LoadTBList();
  void LoadXHK();
  void LoadCXJGMaster();
  void LoadTJList();
  void ImportCXTJ();
  void ImportTBList();
  void ImportXHK();
  void ImportCXJG();
  void ImportTJList();

 private:
  void BuildGrid();
  void BuildButtons();
  void Load(platform::TQuery& list, const TemplateKindDescriptor& kind);
  void Import(platform::TQuery& list, const TemplateKindDescriptor& kind);

  const std::string kind_;
  const std::string folder_;
  platform::DataSetModel model_;
};

}  // namespace shell
