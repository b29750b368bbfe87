#pragma once
// The dialog service of the GUI build: Qt dialogs, modal over the active window,
// with the texts of the programs (GBK) converted for the screen. Printer dialogs act
// on the program-wide printer (SuitePrinter).

#include "platform/dialogs/DialogService.h"

namespace platform {

class QtDialogService : public DialogService {
 public:
  MessageAnswer MessageBox(const MessageRequest& request) override;
  std::optional<std::string> InputQuery(const InputRequest& request) override;
  std::optional<std::string> FileDialog(const FileRequest& request) override;
  std::optional<std::string> SelectFolder(const FolderRequest& request) override;
  std::optional<FontSpec> ChooseFont(const FontRequest& request) override;
  bool PrinterSetup(const PrinterSetupRequest& request) override;
  std::optional<PrintChoice> Print(const PrintRequest& request) override;
  using DialogService::MessageBox;
};

}  // namespace platform
