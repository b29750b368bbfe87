#pragma once

#include <QDialog>
#include <QFont>
#include <QPushButton>

#include "platform/qt/FontMapping.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"

namespace shell {

// The face the maintenance dialogs are drawn in: 9-point 宋体.
inline QFont MaintenanceDialogFont() { return platform::ToQFont(platform::FontSpec{platform::Gbk("宋体"), 9}); }

// The border of a fixed maintenance dialog: a title and a close box, no resizing; drawn in
// the maintenance face.
inline void SetFixedDialogFrame(QDialog& dialog) {
  dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                        Qt::MSWindowsFixedSizeDialogHint);
  dialog.setFont(MaintenanceDialogFont());
}

// The 确定 and 取消 buttons of a maintenance dialog, named as its form names them;
// 确定 answers the Enter key.
inline void MakeOkCancelButtons(QDialog& dialog, QPushButton*& ok, QPushButton*& cancel) {
  ok = new QPushButton(platform::Text("确定"), &dialog);
  ok->setObjectName("btn_Ok");
  ok->setDefault(true);
  cancel = new QPushButton(platform::Text("取消"), &dialog);
  cancel->setObjectName("btn_Cancel");
}

}  // namespace shell
