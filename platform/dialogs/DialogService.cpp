/*
 * Holds the parts of the dialog service that do not depend on a window system: the button tables,
 * the convenience calls and the choice of the current service. The convenience calls fill a
 * request and pass it to the virtual methods, so an implementation sees each question in one form.
 * Dialogs() hands out the installed service, or a headless one that prints the question and
 * declines it.
 */
#include "platform/dialogs/DialogService.h"

#include <cstdio>

#include "platform/text/Gbk.h"

namespace platform {

std::vector<MessageAnswer> ButtonAnswers(MessageButtons buttons) {
  using A = MessageAnswer;
  switch (buttons) {
    case MessageButtons::Ok: return {A::Ok};
    case MessageButtons::OkCancel: return {A::Ok, A::Cancel};
    case MessageButtons::YesNo: return {A::Yes, A::No};
    case MessageButtons::YesNoCancel: return {A::Yes, A::No, A::Cancel};
    case MessageButtons::YesNoNoToAllYesToAll: return {A::Yes, A::No, A::NoToAll, A::YesToAll};
  }
  // Reached only by a value outside the enumeration; the switch has no default, so a compiler can
  // warn when a new set is not handled.
  return {A::Ok};
}

MessageAnswer EscapeAnswer(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok: return MessageAnswer::Ok;
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel: return MessageAnswer::Cancel;
    case MessageButtons::YesNo:
    case MessageButtons::YesNoNoToAllYesToAll: return MessageAnswer::No;
  }
  return MessageAnswer::Cancel;
}

MessageAnswer DialogService::MessageBox(std::string text, std::string caption,
                                        MessageButtons buttons, MessageIcon icon,
                                        int defaultButton) {
  // The request's errorReport keeps its default of false; only ReportError sets it.
  MessageRequest request;
  request.text = std::move(text);
  request.caption = std::move(caption);
  request.buttons = buttons;
  request.icon = icon;
  request.defaultButton = defaultButton;
  return MessageBox(request);
}

void DialogService::ShowMessage(std::string text) {
  MessageBox(std::move(text), applicationTitle_, MessageButtons::Ok);
}

void DialogService::ReportError(std::string message) {
  // Filled by hand because the overload with separate arguments cannot mark an error report. The
  // buttons stay at the default, OK, so the answer carries nothing and is dropped.
  MessageRequest request;
  request.text = std::move(message);
  request.caption = applicationTitle_;
  request.icon = MessageIcon::Error;
  request.errorReport = true;
  MessageBox(request);
}

std::string DialogService::InputBox(std::string caption, std::string prompt, std::string text) {
  // The text is copied here, not moved, as the next line still needs it when the user cancels. An
  // empty text that was confirmed comes back empty, not replaced by the starting text.
  InputRequest request{std::move(caption), std::move(prompt), text};
  return InputQuery(request).value_or(std::move(text));
}

namespace {

// Without a window system nobody can answer: each question is written to standard
// error so that it is not lost, and answered as if the user closed the dialog.
class HeadlessDialogService : public DialogService {
 public:
  MessageAnswer MessageBox(const MessageRequest& request) override {
    Tell(request.caption, request.text);
    // A Yes/No question is thus answered No, and an OK box OK.
    return EscapeAnswer(request.buttons);
  }
  std::optional<std::string> InputQuery(const InputRequest& request) override {
    Tell(request.caption, request.prompt);
    return std::nullopt;
  }
  std::optional<std::string> FileDialog(const FileRequest& request) override {
    Tell(request.title, request.save ? "save file dialog" : "open file dialog");
    return std::nullopt;
  }
  std::optional<std::string> SelectFolder(const FolderRequest& request) override {
    Tell(request.caption, "folder dialog");
    return std::nullopt;
  }
  std::optional<FontSpec> ChooseFont(const FontRequest&) override {
    Tell("", "font dialog");
    return std::nullopt;
  }
  bool PrinterSetup(const PrinterSetupRequest&) override {
    Tell("", "printer setup dialog");
    return false;
  }
  std::optional<PrintChoice> Print(const PrintRequest&) override {
    Tell("", "print dialog");
    return std::nullopt;
  }

 private:
  static void Tell(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "[%s] %s\n", GbkToUtf8(caption).c_str(), GbkToUtf8(text).c_str());
  }
};

// Not owned: nothing here deletes it, and null stands for the headless service.
DialogService* installed = nullptr;

}  // namespace

DialogService& Dialogs() {
  // Built on the first call, even when another service is installed, and kept until the process
  // ends, so the returned reference stays valid.
  static HeadlessDialogService headless;
  return installed ? *installed : headless;
}

DialogService* SetDialogService(DialogService* service) {
  // The result may be null, and handing it back later restores the headless service. Nested
  // replacements must be undone in reverse order. The application title belongs to each service
  // object, so it does not move to the new one.
  DialogService* previous = installed;
  installed = service;
  return previous;
}

}  // namespace platform
