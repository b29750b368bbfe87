#include "platform/qt/QtDialogService.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "platform/dialogs/FileFilter.h"
#include "platform/files/WinPath.h"
#include "platform/qt/FontMapping.h"
#include "platform/qt/MessageBoxFit.h"
#include "platform/qt/NameOnlyIconProvider.h"
#include "platform/qt/QtText.h"
#include "platform/qt/SuitePrinter.h"

namespace platform {

namespace {

bool CanOwn(const QWidget* window) {
  if (!window || !window->isVisible()) return false;
  const Qt::WindowType type = window->windowType();
  return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && type != Qt::Desktop;
}

// The window a dialog is shown over: the active window, or right after another dialog
// closed (when no window is active yet) the modal dialog still up, else any visible
// window of the program. A dialog never goes without an owner while the program
// shows a window, nor over a hidden one: on its own it would stand apart from the
// program's windows (behind them, or alone on the task bar).
QWidget* Owner() {
  if (QWidget* active = QApplication::activeWindow(); CanOwn(active)) return active;
  if (QWidget* modal = QApplication::activeModalWidget(); CanOwn(modal)) return modal;
  const QWidgetList windows = QApplication::topLevelWidgets();
  const auto shown = std::find_if(windows.begin(), windows.end(), [](const QWidget* window) { return CanOwn(window); });
  return shown == windows.end() ? nullptr : *shown;
}

QMessageBox::Icon ToQtIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::None: return QMessageBox::NoIcon;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Information: return QMessageBox::Information;
  }
  return QMessageBox::NoIcon;
}

// The button captions of a Chinese desktop.
QString ButtonCaption(MessageAnswer answer) {
  switch (answer) {
    case MessageAnswer::Ok: return QStringLiteral("确定");
    case MessageAnswer::Cancel: return QStringLiteral("取消");
    case MessageAnswer::Yes: return QStringLiteral("是(&Y)");
    case MessageAnswer::No: return QStringLiteral("否(&N)");
    case MessageAnswer::NoToAll: return QStringLiteral("全部否(&O)");
    case MessageAnswer::YesToAll: return QStringLiteral("全部是(&A)");
  }
  return QString();
}

// The programs end lines with CR LF; the screen wants LF alone.
QString MessageText(const std::string& gbk) { return ToQString(gbk).replace(QLatin1String("\r\n"), QLatin1String("\n")); }

// "description|*.a;*.b" -> "description (*.a *.b)", the form QFileDialog reads, with
// the patterns named once.
QStringList NameFilters(const std::string& filter) {
  QStringList filters;
  for (const FileFilter& entry : ParseFileFilter(filter)) filters << ToQString(FilterLabel(entry));
  return filters;
}

// The file and folder dialogs list names only: Qt has no Chinese for the type column
// ("Folder"), and the dates of the detail view would follow another locale. Their
// icons come from the names alone, so that listing a folder reads none of its files.
void ShowNamesOnly(QFileDialog& dialog, QAbstractFileIconProvider& icons) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setIconProvider(&icons);
  dialog.setViewMode(QFileDialog::List);
}

QString LinuxFolder(const std::string& winPath) { return QString::fromStdString(WinPathToLinux(winPath)); }

std::string WinPathOf(const QString& linuxPath) { return LinuxPathToWin(linuxPath.toStdString()); }

}  // namespace

MessageAnswer QtDialogService::MessageBox(const MessageRequest& request) {
  QMessageBox box(Owner());
  box.setWindowTitle(ToQString(request.caption));
  box.setTextFormat(Qt::PlainText);  // a text from the data never reads as markup
  box.setIcon(ToQtIcon(request.icon));
  SetFittedMessage(box, MessageText(request.text));  // after the icon, which lays the box out anew
  std::vector<MessageAnswer> answers = ButtonAnswers(request.buttons);
  std::vector<QPushButton*> buttons;
  // One role for all, so the buttons stand in the order of the set on every desktop.
  for (MessageAnswer answer : answers) buttons.push_back(box.addButton(ButtonCaption(answer), QMessageBox::ActionRole));
  if (request.defaultButton >= 0 && request.defaultButton < static_cast<int>(buttons.size())) {
    // The default button has the focus each time the box shows, whatever button the
    // last box's answer left focused: Enter answers with the default.
    QPushButton* chosen = buttons[request.defaultButton];
    box.setDefaultButton(chosen);
    QTimer::singleShot(0, chosen, [chosen] {
      chosen->setDefault(true);
      chosen->setFocus(Qt::OtherFocusReason);
    });
  }
  MessageAnswer escape = EscapeAnswer(request.buttons);
  for (size_t i = 0; i < answers.size(); ++i)
    if (answers[i] == escape) box.setEscapeButton(buttons[i]);
  box.exec();
  for (size_t i = 0; i < answers.size(); ++i)
    if (box.clickedButton() == buttons[i]) return answers[i];
  return escape;
}

std::optional<std::string> QtDialogService::InputQuery(const InputRequest& request) {
  QInputDialog dialog(Owner());
  dialog.setWindowTitle(ToQString(request.caption));
  dialog.setLabelText(ToQString(request.prompt));
  dialog.setTextValue(ToQString(request.text));
  dialog.setOkButtonText(ButtonCaption(MessageAnswer::Ok));
  dialog.setCancelButtonText(ButtonCaption(MessageAnswer::Cancel));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return ToGbk(dialog.textValue());
}

std::optional<std::string> QtDialogService::FileDialog(const FileRequest& request) {
  NameOnlyIconProvider icons;
  QFileDialog dialog(Owner(), ToQString(request.title));
  ShowNamesOnly(dialog, icons);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (request.save) dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
  QStringList filters = NameFilters(request.filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    int index = request.filterIndex - 1;
    dialog.selectNameFilter(filters.value(index >= 0 && index < filters.size() ? index : 0));
  }
  std::string extension = request.defaultExt;
  while (!extension.empty() && (extension.front() == '.' || extension.front() == '*')) extension.erase(0, 1);
  dialog.setDefaultSuffix(ToQString(extension));
  if (!request.initialDir.empty()) dialog.setDirectory(LinuxFolder(request.initialDir));
  if (!request.fileName.empty()) dialog.selectFile(ToQString(ExtractFileName(request.fileName)));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return WinPathOf(dialog.selectedFiles().first());
}

std::optional<std::string> QtDialogService::SelectFolder(const FolderRequest& request) {
  NameOnlyIconProvider icons;
  QFileDialog dialog(Owner(), ToQString(request.caption));
  ShowNamesOnly(dialog, icons);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  const std::string& start = request.initial.empty() ? request.root : request.initial;
  if (!start.empty()) dialog.setDirectory(LinuxFolder(start));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return WinPathOf(dialog.selectedFiles().first());
}

namespace {

// The font with its style named as the font database names it ("Bold"): the font
// dialog looks its style up by that name, which the translated style text ("粗体
// (Bold)") would miss, and would start on the regular style.
QFont WithDatabaseStyleName(QFont font) {
  const QString family = font.family();
  for (const QString& style : QFontDatabase::styles(family)) {
    if (QFontDatabase::bold(family, style) == font.bold() && QFontDatabase::italic(family, style) == font.italic()) {
      font.setStyleName(style);
      break;
    }
  }
  return font;
}

}  // namespace

std::optional<FontSpec> QtDialogService::ChooseFont(const FontRequest& request) {
  QFontDialog dialog(WithDatabaseStyleName(ToQFont(request.initial)), Owner());
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return ToFontSpec(dialog.selectedFont(), request.initial.color);
}

// The printer dialogs always offer the PDF printer: on Linux it is a printer like the
// others (and often the only one), not the printer-language file of a "print to
// file" choice.

// The print dialog without its range and copy choices: the printer with its paper
// and orientation (the page set-up dialog of Qt refuses a printer that prints into a
// PDF file).
bool QtDialogService::PrinterSetup(const PrinterSetupRequest&) {
  QPrintDialog dialog(&SuitePrinter::Instance().Printer(), Owner());
  dialog.setOptions(QAbstractPrintDialog::PrintToFile);
  dialog.setWindowTitle(QStringLiteral("打印设置"));
  return dialog.exec() == QDialog::Accepted;
}

std::optional<PrintChoice> QtDialogService::Print(const PrintRequest& request) {
  QPrinter& printer = SuitePrinter::Instance().Printer();
  QPrintDialog dialog(&printer, Owner());
  QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintToFile;
  if (request.allowPageRange) options |= QAbstractPrintDialog::PrintPageRange;
  if (request.allowSelection) options |= QAbstractPrintDialog::PrintSelection;
  dialog.setOptions(options);
  dialog.setMinMax(request.minPage, request.maxPage);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  PrintChoice choice;
  switch (dialog.printRange()) {
    case QAbstractPrintDialog::PageRange: choice.range = PrintChoice::Range::Pages; break;
    case QAbstractPrintDialog::Selection: choice.range = PrintChoice::Range::Selection; break;
    default: choice.range = PrintChoice::Range::All; break;
  }
  choice.fromPage = dialog.fromPage();
  choice.toPage = dialog.toPage();
  choice.copies = printer.copyCount();
  return choice;
}

}  // namespace platform
