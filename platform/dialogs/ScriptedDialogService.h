#pragma once
// The dialog service of tests: answers come from a list set in advance, in the order
// the questions are asked, and every question is recorded so that a test can check
// what was asked (caption, text, buttons, icon ...).
//
// A message box with only an OK button and the error report take no answer from the
// list (they have only one). Any other question takes the next answer; when the list
// is empty, the next answer is of another kind, or a message box is answered with a
// button it does not have, the question is recorded and UnexpectedDialog is thrown.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/dialogs/DialogService.h"

namespace platform {

class UnexpectedDialog : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class ScriptedDialogService : public DialogService {
 public:
  void Answer(MessageAnswer answer);
  void AnswerInput(std::optional<std::string> text);
  void AnswerFile(std::optional<std::string> path);
  void AnswerFolder(std::optional<std::string> path);
  void AnswerFont(std::optional<FontSpec> font);
  void AnswerPrinterSetup(bool confirmed);
  void AnswerPrint(std::optional<PrintChoice> choice);

  const std::vector<DialogQuestion>& Questions() const { return questions_; }
  // The message boxes among the questions, error reports included.
  std::vector<MessageRequest> Messages() const;
  // The texts of the error reports.
  std::vector<std::string> ErrorReports() const;
  size_t UnusedAnswers() const { return answers_.size() - nextAnswer_; }
  // Forgets questions and answers.
  void Clear();

  MessageAnswer MessageBox(const MessageRequest& request) override;
  std::optional<std::string> InputQuery(const InputRequest& request) override;
  std::optional<std::string> FileDialog(const FileRequest& request) override;
  std::optional<std::string> SelectFolder(const FolderRequest& request) override;
  std::optional<FontSpec> ChooseFont(const FontRequest& request) override;
  bool PrinterSetup(const PrinterSetupRequest& request) override;
  std::optional<PrintChoice> Print(const PrintRequest& request) override;
  using DialogService::MessageBox;

 private:
  // An answer has the same alternative index as the question it answers.
  using ScriptedAnswer =
      std::variant<MessageAnswer, std::optional<std::string>, std::optional<std::string>,
                   std::optional<std::string>, std::optional<FontSpec>, bool,
                   std::optional<PrintChoice>>;

  template <size_t Kind, typename Request>
  auto Ask(const Request& request);

  std::vector<DialogQuestion> questions_;
  std::vector<ScriptedAnswer> answers_;
  size_t nextAnswer_ = 0;
};

}  // namespace platform
