#pragma once

#include <QDialog>
#include <QFont>

#include "platform/Gbk.h"
#include "platform/qt/FontMapping.h"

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

}  // namespace shell
