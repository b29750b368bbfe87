#pragma once
// The register tabs: TFrame_LXInfo (离休) and TFrame_TXInfo (退休), one frame class
// over RegisterLogic. Button bar at the top, the "搜索" panel at the left, the grid in
// the middle and the up and down buttons at the right.

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <memory>

#include "platform/dataset/TDataSource.h"
#include "platform/qt/DataSetModel.h"
#include "platform/qt/MessagePump.h"
#include "platform/qt/TickGrid.h"
#include "tools/cover_register/RegisterLogic.h"
#include "tools/cover_register/forms/SideChannel.h"
#include "tools/cover_register/forms/TccSearchFieldsPanel.h"

namespace tools::cover_register {

class TFrame_RegisterInfo : public QWidget {
 public:
  // `valueWidth`: the width of the search rows' value boxes (93 or 97).
  TFrame_RegisterInfo(RegisterKind kind, RegisterLogic::ConnectionSource connection,
                      RegisterLogic::CoverSource cover, int valueWidth, QWidget* parent = nullptr);
  ~TFrame_RegisterInfo() override;

  RegisterLogic& Logic() { return logic_; }
  void ReloadRecords();
  void FindByName() { logic_.FindByName(); }
  void FindAgain() { logic_.FindAgain(); }

  QPushButton *btn_Add, *btn_Delete, *btn_ReadFromDB, *btn_SaveAsXls, *btn_DeleteBlankRecord, *btn_ReBuildXH,
      *btn_DeleteDualRecord, *btn_Up, *btn_Down;
  QLabel* lbl_Caption;

  SideChannel* SideChannel1;  // "搜索", holding the search panel
  TccSearchFieldsPanel* ccSearchFieldsPanel1;
  platform::TickGrid* wwDBGrid1;

 private:
  void SideChannel1Pop();
  void ShowSortImage();
  int ColumnOf(const std::string& fieldName) const;

  RegisterLogic logic_;
  platform::TDataSource source_;
  platform::DataSetModel model_;
  platform::MessagePump pump_;
};

}  // namespace tools::cover_register
