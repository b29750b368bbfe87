/*
 * Answers dialogs from a queue filled beforehand and keeps every question for later inspection.
 * The Answer methods append to the queue; each dialog method goes through Ask, which records the
 * question, checks that the next answer is of the same kind and moves on by one. Answers must
 * therefore be queued in the order the dialogs will appear. A missing or unfitting answer throws
 * UnexpectedDialog, while a plain OK box needs none.
 */
#include "platform/dialogs/ScriptedDialogService.h"

#include <algorithm>

#include "platform/text/Gbk.h"

namespace platform {

namespace {

// Indexed by the variant index of questions and answers alike, so the order must follow the
// alternatives of DialogQuestion.
const char* const kQuestionKinds[] = {"message box", "input box",       "file dialog", "folder dialog",
                                      "font dialog", "printer set-up", "print dialog"};

std::string Describe(const DialogQuestion& question) {
  std::string text = kQuestionKinds[question.index()];
  if (const auto* message = std::get_if<MessageRequest>(&question))
    text += " [" + GbkToUtf8(message->caption) + "] " + GbkToUtf8(message->text);
  else if (const auto* input = std::get_if<InputRequest>(&question))
    text += " [" + GbkToUtf8(input->caption) + "] " + GbkToUtf8(input->prompt);
  return text;
}

}  // namespace

void ScriptedDialogService::Answer(MessageAnswer answer) {
  // The index is given outright because the input, file and folder answers share one type, and
  // only the index tells them apart.
  answers_.emplace_back(std::in_place_index<0>, answer);
}
void ScriptedDialogService::AnswerInput(std::optional<std::string> text) {
  answers_.emplace_back(std::in_place_index<1>, std::move(text));
}
void ScriptedDialogService::AnswerFile(std::optional<std::string> path) {
  answers_.emplace_back(std::in_place_index<2>, std::move(path));
}
void ScriptedDialogService::AnswerFolder(std::optional<std::string> path) {
  answers_.emplace_back(std::in_place_index<3>, std::move(path));
}
void ScriptedDialogService::AnswerFont(std::optional<FontSpec> font) {
  answers_.emplace_back(std::in_place_index<4>, std::move(font));
}
void ScriptedDialogService::AnswerPrinterSetup(bool confirmed) {
  answers_.emplace_back(std::in_place_index<5>, confirmed);
}
void ScriptedDialogService::AnswerPrint(std::optional<PrintChoice> choice) {
  answers_.emplace_back(std::in_place_index<6>, std::move(choice));
}

std::vector<MessageRequest> ScriptedDialogService::Messages() const {
  std::vector<MessageRequest> messages;
  for (const auto& question : questions_)
    if (const auto* message = std::get_if<MessageRequest>(&question)) messages.push_back(*message);
  return messages;
}

std::vector<std::string> ScriptedDialogService::ErrorReports() const {
  // Built on Messages(), so the reports come in the order they were asked.
  std::vector<std::string> reports;
  for (const auto& message : Messages())
    if (message.errorReport) reports.push_back(message.text);
  return reports;
}

void ScriptedDialogService::Clear() {
  questions_.clear();
  answers_.clear();
  // Must go back together with the answers: a position left beyond an emptied queue would never
  // equal its size, and Ask would read past the end.
  nextAnswer_ = 0;
}

// Kind picks the alternative in both variants, question and answer. The return type is deduced, so
// this definition has to stand above the methods that call it.
template <size_t Kind, typename Request>
auto ScriptedDialogService::Ask(const Request& request) {
  // Recorded before any check, so a question that ends in an exception is still listed and can be
  // described in its message.
  questions_.emplace_back(std::in_place_index<Kind>, request);
  if (nextAnswer_ == answers_.size())
    throw UnexpectedDialog("no answer set for the " + Describe(questions_.back()));
  const ScriptedAnswer& answer = answers_[nextAnswer_];
  // A mismatch throws before the position advances, so the same answer is still next afterwards.
  if (answer.index() != Kind)
    throw UnexpectedDialog("the next answer is for a " + std::string(kQuestionKinds[answer.index()]) +
                           ", asked: " + Describe(questions_.back()));
  ++nextAnswer_;
  return std::get<Kind>(answer);
}

MessageAnswer ScriptedDialogService::MessageBox(const MessageRequest& request) {
  // Uses up no answer: with Yes queued, an OK box followed by a Yes/No box leaves the Yes for the
  // second.
  if (request.buttons == MessageButtons::Ok) {
    questions_.emplace_back(std::in_place_index<0>, request);
    return MessageAnswer::Ok;
  }
  MessageAnswer answer = Ask<0>(request);
  auto offered = ButtonAnswers(request.buttons);
  // Cancel queued for a Yes/No box fails here with "answer 2"; by then Ask has already used it up.
  if (std::find(offered.begin(), offered.end(), answer) == offered.end())
    throw UnexpectedDialog("answer " + std::to_string(static_cast<int>(answer)) +
                           " is not a button of the " + Describe(questions_.back()));
  return answer;
}

std::optional<std::string> ScriptedDialogService::InputQuery(const InputRequest& request) {
  return Ask<1>(request);
}
std::optional<std::string> ScriptedDialogService::FileDialog(const FileRequest& request) {
  return Ask<2>(request);
}
std::optional<std::string> ScriptedDialogService::SelectFolder(const FolderRequest& request) {
  return Ask<3>(request);
}
std::optional<FontSpec> ScriptedDialogService::ChooseFont(const FontRequest& request) {
  return Ask<4>(request);
}
bool ScriptedDialogService::PrinterSetup(const PrinterSetupRequest& request) {
  return Ask<5>(request);
}
std::optional<PrintChoice> ScriptedDialogService::Print(const PrintRequest& request) {
  return Ask<6>(request);
}

}  // namespace platform
