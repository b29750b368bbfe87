#pragma once
// The dialog service: every modal question a program asks goes through it: message
// boxes, input boxes, file, folder, font, printer and print dialogs, and the error
// report of an exception that nothing else caught. Programs call `Dialogs()`; the GUI
// build installs the Qt implementation, tests install a ScriptedDialogService that
// answers from a list set in advance and records every question.
//
// All texts are GBK bytes. Paths given and returned are in Windows form.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform {

// The button sets of a message box, in the order the buttons stand.
enum class MessageButtons {
  Ok,
  OkCancel,
  YesNo,
  YesNoCancel,
  YesNoNoToAllYesToAll,  // the "apply to every later case" confirmation
};

enum class MessageIcon { None, Warning, Question, Error, Information };

// The answer of a message box, with the codes the programs compare against
// (1..7 as a Windows message box returns them, 9 and 10 for the "to all" buttons).
enum class MessageAnswer : int {
  Ok = 1,
  Cancel = 2,
  Yes = 6,
  No = 7,
  NoToAll = 9,
  YesToAll = 10,
};

struct MessageRequest {
  std::string text;
  std::string caption;
  MessageButtons buttons = MessageButtons::Ok;
  MessageIcon icon = MessageIcon::None;
  int defaultButton = 0;       // index into the set's buttons
  bool errorReport = false;    // the application's report of an uncaught exception
};

// The buttons of a set, in order, as their answers.
std::vector<MessageAnswer> ButtonAnswers(MessageButtons buttons);
// What closing the box without choosing (Esc, the title bar) answers: Cancel where the
// set has it, otherwise the set's last button (OK of an OK box, No of a Yes/No box).
MessageAnswer EscapeAnswer(MessageButtons buttons);

struct InputRequest {
  std::string caption;
  std::string prompt;
  std::string text;  // the text the box starts with
};

struct FileRequest {
  bool save = false;
  std::string title;        // empty: the dialog's own title
  std::string filter;       // "description|pattern;pattern|description|pattern"
  int filterIndex = 1;      // 1-based
  std::string defaultExt;   // without the dot, added to a typed name without one
  std::string initialDir;
  std::string fileName;
  bool overwritePrompt = false;  // save: ask before replacing an existing file
};

struct FolderRequest {
  std::string caption;
  std::string root;     // empty: the whole file system
  std::string initial;  // the folder the dialog starts in
};

// A font as the programs describe it: family name as they write it (宋体), size in
// points, style and colour (0x00BBGGRR).
struct FontSpec {
  std::string name;
  int pointSize = 9;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  uint32_t color = 0;
  bool operator==(const FontSpec&) const = default;
};

struct FontRequest {
  FontSpec initial;
};

// The printer-setup dialog acts on the program-wide printer; it only confirms.
struct PrinterSetupRequest {};

struct PrintRequest {
  int minPage = 1;
  int maxPage = 1;
  bool allowPageRange = false;
  bool allowSelection = false;
};

struct PrintChoice {
  enum class Range { All, Pages, Selection } range = Range::All;
  int fromPage = 0;
  int toPage = 0;
  int copies = 1;
  bool operator==(const PrintChoice&) const = default;
};

// One question as the service received it.
using DialogQuestion = std::variant<MessageRequest, InputRequest, FileRequest, FolderRequest,
                                    FontRequest, PrinterSetupRequest, PrintRequest>;

class DialogService {
 public:
  virtual ~DialogService() = default;

  virtual MessageAnswer MessageBox(const MessageRequest& request) = 0;
  // The typed text, or nothing when cancelled.
  virtual std::optional<std::string> InputQuery(const InputRequest& request) = 0;
  // The chosen file (Windows form), or nothing when cancelled.
  virtual std::optional<std::string> FileDialog(const FileRequest& request) = 0;
  virtual std::optional<std::string> SelectFolder(const FolderRequest& request) = 0;
  virtual std::optional<FontSpec> ChooseFont(const FontRequest& request) = 0;
  // True when confirmed; the settings went into the program-wide printer.
  virtual bool PrinterSetup(const PrinterSetupRequest& request) = 0;
  virtual std::optional<PrintChoice> Print(const PrintRequest& request) = 0;

  MessageAnswer MessageBox(std::string text, std::string caption, MessageButtons buttons,
                           MessageIcon icon = MessageIcon::None, int defaultButton = 0);
  // A box with the application title, the text and an OK button.
  void ShowMessage(std::string text);
  // The report of an exception nothing else caught: application title, error icon, OK.
  void ReportError(std::string message);
  // The typed text, or `text` when cancelled.
  std::string InputBox(std::string caption, std::string prompt, std::string text);

  // The application title, the caption of ShowMessage and of the error report.
  void SetApplicationTitle(std::string title) { applicationTitle_ = std::move(title); }
  const std::string& ApplicationTitle() const { return applicationTitle_; }

 private:
  std::string applicationTitle_;
};

// The process's dialog service. Until one is installed, a service that writes each
// question to standard error and answers as if the user cancelled (headless tools).
DialogService& Dialogs();
// Makes `service` the process's dialog service (nullptr: the headless one again) and
// returns the one it replaces. The caller keeps the service alive while it is in use.
DialogService* SetDialogService(DialogService* service);

// Installs a service for the life of a scope (a program's main, a test).
class ScopedDialogService {
 public:
  explicit ScopedDialogService(DialogService& service) : previous_(SetDialogService(&service)) {}
  ~ScopedDialogService() { SetDialogService(previous_); }
  ScopedDialogService(const ScopedDialogService&) = delete;
  ScopedDialogService& operator=(const ScopedDialogService&) = delete;

 private:
  DialogService* previous_;
};

}  // namespace platform
