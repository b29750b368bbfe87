/*
 * Loads the module libraries on demand with dlopen and keeps each one's handle and form entry in a
 * slot at its module number minus 101. OpenModuleForm wraps the errors of OpenUnwrapped, which
 * checks the number, has Load fill an empty slot and then calls the stored entry. Load reads the
 * shell's global objects at that moment, so they must be set before a module's first use.
 */
#include "shell/modules/Ut_modulemgr.h"

#include <dlfcn.h>

#include <exception>
#include <stdexcept>
#include <utility>

#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"

namespace shell {

TModuleForm* gModuleForm = nullptr;

namespace {

// The position is the module number minus kFirstModule: 103 gives index 2, "TOVU_Query".
// Reordering the list would load the wrong library for a number.
const char* const kStems[TModuleForm::kModuleCount] = {
    "TOVU_SysCreate", "TOVU_Maintain", "TOVU_Query", "TOVU_Stat",  "TOVU_Out",
    "TOVU_Exchange",  "TOVU_Security", "TOVU_Assist", "TOVU_Qarlo",
};

[[noreturn]] void Fail(const char* utf8) { throw std::runtime_error(platform::Gbk(utf8)); }

// Frees a library unless it was handed on.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(void* handle) : handle_(handle) {}
  ~LoadedLibrary() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;
  // Gives null for a name the library lacks. The cast is unchecked, so Proc must match the
  // exported function's signature.
  template <typename Proc>
  Proc Entry(const char* name) const {
    return reinterpret_cast<Proc>(dlsym(handle_, name));
  }
  void* Release() { return std::exchange(handle_, nullptr); }

 private:
  void* handle_;
};

}  // namespace

TModuleForm::TModuleForm(QWidget* mainWindow) : mainWindow_(mainWindow) {}

TModuleForm::~TModuleForm() {
  for (int index = 0; index < kModuleCount; ++index) {
    Slot& slot = slots_[index];
    if (slot.handle == nullptr) continue;
    // Must precede the dlclose below, as the function it calls lies in the statistics library
    // itself.
    if (kFirstModule + index == kStatisticsModule) FreeStatisticsHolding();
    dlclose(slot.handle);
    slot = Slot{};
  }
}

void TModuleForm::FreeStatisticsHolding() {
  if (getWinZURHandle_ == nullptr) return;
  void* held = getWinZURHandle_();
  if (getWinZURHandle_() != nullptr && held != nullptr) dlclose(held);
}

const char* TModuleForm::LibraryStem(int moduleNumber) {
  const int index = moduleNumber - kFirstModule;
  return index >= 0 && index < kModuleCount ? kStems[index] : nullptr;
}

bool TModuleForm::Loaded(int moduleNumber) const {
  // The stem test comes first because it keeps an out-of-range number from indexing slots_.
  return LibraryStem(moduleNumber) != nullptr && slots_[moduleNumber - kFirstModule].handle != nullptr;
}

void TModuleForm::OpenModuleForm(const std::string& functionCode, int moduleNumber, int passedNumber) {
  try {
    OpenUnwrapped(functionCode, moduleNumber, passedNumber);
  } catch (const std::exception& error) {
    throw std::runtime_error(platform::Gbk("创建子模块窗体失败! 错误:") + error.what());
  }
}

void TModuleForm::OpenUnwrapped(const std::string& functionCode, int moduleNumber, int passedNumber) {
  if (LibraryStem(moduleNumber) == nullptr) Fail("该子模块尚未注册!");
  Slot& slot = slots_[moduleNumber - kFirstModule];
  if (slot.handle == nullptr) Load(moduleNumber);
  // moduleNumber chose the slot; the library sees only passedNumber. The text pointer is good only
  // while the caller's string lives.
  slot.newClientForm(functionCode.c_str(), passedNumber);
}

// The slot is set only once the library is loaded, initialised and has its form entry;
// on any failure the library is freed again.
void TModuleForm::Load(int moduleNumber) {
  const std::string stem = LibraryStem(moduleNumber);
  const std::string file = platform::WinPathToLinux(gGlobalVariant->ExePath + stem + ".so");
  // RTLD_NOW makes a library with unresolved symbols fail here, not in the middle of its use.
  // RTLD_LOCAL keeps apart the entry names that all modules share.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) throw std::runtime_error(platform::Gbk("装载文件") + stem + platform::Gbk(".dll失败!"));
  LoadedLibrary library(handle);
  const auto initModuleVar = library.Entry<InitModuleVarProc>("InitModuleVar");
  if (initModuleVar == nullptr) Fail("设置模块数据函数失败!");
  initModuleVar(mainWindow_, gSecurity, gGlobalVariant, gLogQuery, gSysConnection, gDzConnection, gDatConnection,
                gTemplateConnection);
  const auto newClientForm = library.Entry<NewClientFormProc>("NewClientForm");
  if (newClientForm == nullptr) Fail("设置创建窗体函数失败!");
  if (moduleNumber == kStatisticsModule) getWinZURHandle_ = library.Entry<GetWinZURHandleProc>("GetWinZURHandle");
  // Release comes last, so that any earlier throw still closes the library through the guard.
  slots_[moduleNumber - kFirstModule] = Slot{library.Release(), newClientForm};
}

}  // namespace shell
