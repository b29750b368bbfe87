// Tarnel as the process tests run it: the real program, hand-over included, with a
// dialog service that writes every message to standard output ("asked TEXT") and
// answers it as a closed box. After the second message its user completes every
// register row (each empty field gets "1"), so that the window's next close succeeds.

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <string>

#include "platform/dataset/TField.h"
#include "platform/dialogs/DialogService.h"
#include "platform/text/Gbk.h"
#include "tools/cover_register/forms/RunCoverRegisterTool.h"
#include "tools/cover_register/forms/Tfrm_Main.h"

namespace {

void CompleteRows(tools::cover_register::RegisterLogic& logic) {
  platform::TDataSet& rows = logic.DataSet();
  for (rows.First(); !rows.Eof(); rows.Next()) {
    rows.Edit();
    for (const std::string& column : logic.Info().gridColumns)
      if (rows.FieldByName(column)->AsString().empty()) rows.FieldByName(column)->SetAsString("1");
    logic.PostRecord();
  }
}

void CompleteRegisters() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* window = dynamic_cast<tools::cover_register::Tfrm_Main*>(widget)) {
      CompleteRows(window->Frame_LXInfo1->Logic());
      CompleteRows(window->Frame_TXInfo1->Logic());
    }
  }
}

class TellingDialogs : public platform::DialogService {
 public:
  platform::MessageAnswer MessageBox(const platform::MessageRequest& request) override {
    std::printf("asked %s\n", platform::GbkToUtf8(request.text).c_str());
    std::fflush(stdout);
    // The user reads the box, then fixes the rows.
    if (++messages_ == 2) QTimer::singleShot(0, [] { CompleteRegisters(); });
    return platform::EscapeAnswer(request.buttons);
  }
  std::optional<std::string> InputQuery(const platform::InputRequest&) override { return std::nullopt; }
  std::optional<std::string> FileDialog(const platform::FileRequest&) override { return std::nullopt; }
  std::optional<std::string> SelectFolder(const platform::FolderRequest&) override { return std::nullopt; }
  std::optional<platform::FontSpec> ChooseFont(const platform::FontRequest&) override { return std::nullopt; }
  bool PrinterSetup(const platform::PrinterSetupRequest&) override { return false; }
  std::optional<platform::PrintChoice> Print(const platform::PrintRequest&) override { return std::nullopt; }

 private:
  int messages_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  TellingDialogs dialogs;
  return tools::cover_register::RunToolProgram(argc, argv, tools::cover_register::TarnelBuild(), &dialogs);
}
