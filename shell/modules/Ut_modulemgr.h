#pragma once
// TModuleForm: the module manager of the information-management program. Nearly every
// function of the program is done by one of nine module libraries outside this system.
// The manager loads a module's library the first time one of its functions is used,
// hands it the shell's objects once (InitModuleVar), asks it to open the function's form
// on every use (NewClientForm), and frees every loaded library when it is deleted, in
// the order of the module numbers.
//
// A library is always the file "<stem>.so" in the program's own folder (ExePath of the
// global-variant object), found without regard to case; the stems are fixed below and
// nothing from outside chooses a file. The messages name the libraries "<stem>.dll", as
// the users know them.

#include <string>

#include "shell/modules/ModuleInterface.h"

class QWidget;

namespace shell {

class TModuleForm {
 public:
  static constexpr int kFirstModule = 101;
  static constexpr int kModuleCount = 9;
  static constexpr int kStatisticsModule = 104;

  // `mainWindow`: the window every module is handed.
  explicit TModuleForm(QWidget* mainWindow = nullptr);
  // Frees the loaded libraries, 101 first. Before the statistics module's own library,
  // the library its GetWinZURHandle names: asked twice, and freed when the second
  // answer is not null.
  ~TModuleForm();
  TModuleForm(const TModuleForm&) = delete;
  TModuleForm& operator=(const TModuleForm&) = delete;

  // Opens the form of the function code of module `moduleNumber` (101 .. 109), loading
  // and initialising the module's library on its first use; `passedNumber` goes to the
  // library's NewClientForm. Every std::exception on the way, the library's own
  // included, is raised again as std::runtime_error "创建子模块窗体失败! 错误:" + its
  // message; anything else thrown passes unchanged. A library that lacks an entry, or
  // whose InitModuleVar raises, is freed again, so the next use loads it anew and
  // reports the same.
  void OpenModuleForm(const std::string& functionCode, int moduleNumber, int passedNumber);

  // The stem of a module's library ("TOVU_Query" for 103); null outside 101 .. 109.
  static const char* LibraryStem(int moduleNumber);
  // Whether the module's library is loaded.
  bool Loaded(int moduleNumber) const;

 private:
  struct Slot {
    void* handle = nullptr;
    NewClientFormProc newClientForm = nullptr;
  };

  void OpenUnwrapped(const std::string& functionCode, int moduleNumber, int passedNumber);
  void Load(int moduleNumber);
  void FreeStatisticsHolding();

  QWidget* mainWindow_;
  Slot slots_[kModuleCount];
  GetWinZURHandleProc getWinZURHandle_ = nullptr;  // of module 104, null when it lacks one
};

// The one module manager of the run, made by the main window after the security object
// and deleted after it.
extern TModuleForm* gModuleForm;

}  // namespace shell
