#pragma once
// Tbackup_restore: the copy form of 系统数据备份 and 系统数据恢复. The caller sets the
// caption and the mode (and, to restore, the folder chosen in Tlists2) and shows it.
// 确定 runs BackupRestore under the name in Edit1, names each file in Label2 as it is
// copied, and tells the result with the caption followed by "成功!" or "失败!". A name
// that names no usable folder keeps the form open with the focus in Edit1.

#include <functional>
#include <string>

#include "stats/forms/ConfirmedWorkForm.h"

class QLineEdit;

namespace stats {

class TmainData;

class Tbackup_restore : public ConfirmedWorkForm {
 public:
  enum class Mode { Backup, Restore };

  explicit Tbackup_restore(TmainData& main, QWidget* parent = nullptr);

  Mode mode = Mode::Backup;
  std::string restoreFolder;  // restore mode: the backup chosen in Tlists2

  // The folder name; Label1 prompts for it, Label2 names the file being copied.
  QLineEdit* Edit1 = nullptr;

  // Closes the formula engine's lookup tables before a restore replaces their files.
  std::function<void()> closeLookupTables;

  void Button1Click() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TmainData& main_;
};

}  // namespace stats
