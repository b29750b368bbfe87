#pragma once
// Tbdyedit: the table-definition editor ("表定义编辑窗口"). It edits one sub-table
// definition as .BDY text over the byte lines of BdyEditText, so a line the user did
// not change keeps its bytes; only the screen sees converted text. In a drawing mode
// the arrow keys draw box lines; F9 cuts the caret line, F6 and Shift+F6 widen and
// narrow the box-drawn table around the caret. The sub-table form fills it, shows it
// modally and reads the text back.

#include <QDialog>

#include <string>

#include "platform/dialogs/DialogService.h"
#include "stats/BdyEditText.h"

class QAction;
class QRadioButton;
class QTextEdit;

namespace stats {

class Tbdyedit : public QDialog {
 public:
  explicit Tbdyedit(QWidget* parent = nullptr);
  ~Tbdyedit() override;

  // The text as GBK bytes with CR LF line ends.
  void SetBdyText(const std::string& bytes);
  // The same as lines (the sub-table form's written form), the caret at the start.
  void SetLines(const std::vector<std::string>& lines);
  std::string BdyText() const { return text_.Text(); }
  const BdyEditText& text() const { return text_; }

  QTextEdit* editor = nullptr;
  QRadioButton* Button1 = nullptr;  // 不画线
  QRadioButton* Button2 = nullptr;  // 画细线
  QRadioButton* Button3 = nullptr;  // 画粗线
  QRadioButton* button4 = nullptr;  // 删线
  // The editor's font as the font dialog describes it.
  platform::FontSpec fontSpec;

  void PrintClick();
  void PrinterSetupClick();
  void SaveAsClick();
  void WidenClick();
  void NarrowClick();
  void FontClick();
  // The caret as a line and a byte column.
  void SetCaret(int line, int column);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void MakeMenus();
  QWidget* MakeToolPanel();
  void SetLineMode(BdyLineMode mode);
  bool editorKeyDown(int key);
  void editorSelectionChange();
  void editorTextChanged();
  // Shows the lines that changed since the screen last showed the text, keeping the
  // formats of the others, and puts the caret where the text has it.
  void ShowText();
  void PlaceCaret();
  void ShowAllLines();

  BdyEditText text_;
  // What the screen shows, line by line (UTF-8).
  std::vector<std::string> shown_;
  bool showing_ = false;
};

}  // namespace stats
