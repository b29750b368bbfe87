/*
 * Edits a table definition as text, with box lines drawn by the arrow keys. The bytes, caret and
 * line mode live in text_, and the QTextEdit is a view of them. Typing flows from the editor into
 * text_ through editorTextChanged; drawing, cutting and column commands change text_ first and are
 * then copied to the editor by ShowText. The flag showing_ is up while the code itself writes to
 * the editor, so its signals do not feed back into text_. shown_ keeps the lines last displayed
 * and must match the document, because ShowText computes its replacement from it.
 */
#include "stats/forms/Tbdyedit.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

#include "platform/files/ShownPath.h"
#include "platform/files/WholeFile.h"
#include "platform/files/WinFile.h"
#include "platform/files/WinPath.h"
#include "platform/qt/FontMapping.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "platform/text/MessageFormat.h"
#include "stats/ChangedStretch.h"
#include "stats/GbkLineColumns.h"
#include "stats/forms/TextDocumentPrint.h"

namespace stats {
namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// The editor's font as the font dialog starts with it: 宋体 of 12 pixels.
platform::FontSpec DefaultFont() {
  // At 96 dots per inch, 9 points are 9 * 96 / 72 = 12 pixels.
  platform::FontSpec font;
  font.name = platform::Gbk("宋体");
  font.pointSize = 9;
  return font;
}

// The screen face of the editor's 宋体: the text's columns are bytes, so the face is
// fixed-pitch with a double-byte character (box lines included) two columns wide, as
// 宋体 is; the desktop's serif 宋体 lines up neither.
QFont EditorScreenFont(const platform::FontSpec& fontWanted) {
  // The fixed-pitch family is tried first; the mapped one is the fallback, and the style hint asks
  // for a typewriter face if neither is found.
  QFont font = platform::ToQFont(fontWanted);
  font.setFamilies({QStringLiteral("Noto Sans Mono CJK SC"), font.family()});
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

// Every line as high as the font's character cell, as the table was drawn for: the
// vertical strokes of one line meet those of the next instead of showing as dashes.
void MakeLinesTouch(QTextEdit& editor) {
  // The height is taken from the editor's present font and written into each block, so this has to
  // run again after the font or the whole text is replaced.
  QTextBlockFormat format;
  format.setLineHeight(QFontInfo(editor.font()).pixelSize(), QTextBlockFormat::FixedHeight);
  QTextCursor cursor(editor.document());
  cursor.select(QTextCursor::Document);
  cursor.mergeBlockFormat(format);
}

// Separators go between lines only, so n lines become n blocks and a line's index is its block
// number. Each '\n' takes one position, as a block separator does in the document, so an offset in
// this string is also a document position: in "ab\ncd" the 'c' is at 3 in both.
QString Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return QString::fromStdString(text);
}

// Sets `side` only when it returns true; for other keys the caller's variable stays untouched.
bool ArrowSide(int key, BoxSide& side) {
  switch (key) {
    case Qt::Key_Up: side = BoxSide::Up; return true;
    case Qt::Key_Down: side = BoxSide::Down; return true;
    case Qt::Key_Left: side = BoxSide::Left; return true;
    case Qt::Key_Right: side = BoxSide::Right; return true;
    default: return false;
  }
}

}  // namespace

Tbdyedit::Tbdyedit(QWidget* parent) : QDialog(parent), fontSpec(DefaultFont()) {
  setObjectName("bdyedit");
  setWindowTitle(Q("表定义编辑窗口"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  MakeMenus();
  // The bar is found as the dialog's child, so MakeMenus has to run first.
  layout->setMenuBar(findChild<QMenuBar*>());
  layout->addWidget(MakeToolPanel());
  editor = new QTextEdit(this);
  editor->setObjectName("editor");
  editor->setAcceptRichText(false);
  editor->setLineWrapMode(QTextEdit::NoWrap);
  editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Lets eventFilter see the keys before the editor acts on them.
  editor->installEventFilter(this);
  layout->addWidget(editor, 1);
  connect(editor, &QTextEdit::textChanged, this, [this] { editorTextChanged(); });
  connect(editor, &QTextEdit::cursorPositionChanged, this, [this] { editorSelectionChange(); });
  resize(760, 560);
  // Comes last because it writes to the editor and the model together, leaving both in agreement.
  SetBdyText(std::string());
}

Tbdyedit::~Tbdyedit() = default;

void Tbdyedit::MakeMenus() {
  auto* bar = new QMenuBar(this);
  auto add = [this](QMenu* menu, const char* caption, QKeySequence key, void (Tbdyedit::*run)()) {
    QAction* action = menu->addAction(Q(caption));
    action->setShortcut(key);
    connect(action, &QAction::triggered, this, [this, run] { (this->*run)(); });
    return action;
  };
  QMenu* file = bar->addMenu(Q("文件(&F)"));
  add(file, "打印(&P)", {}, &Tbdyedit::PrintClick);
  add(file, "打印设置(&T)", {}, &Tbdyedit::PrinterSetupClick);
  add(file, "另存为(&A)", {}, &Tbdyedit::SaveAsClick);
  QAction* quit = file->addAction(Q("退出(&X)"));
  connect(quit, &QAction::triggered, this, &QDialog::close);
  QMenu* edit = bar->addMenu(Q("编辑(&E)"));
  auto addEdit = [this, edit](const char* caption, QKeySequence key, auto run) {
    QAction* action = edit->addAction(Q(caption));
    action->setShortcut(key);
    // The shortcut works while the focus is in the dialog or one of its children. That scope is
    // counted from the widgets holding the action, which is why it is added to the dialog as well
    // as to the menu.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    connect(action, &QAction::triggered, this, run);
  };
  addEdit("剪切(T)", QKeySequence("Ctrl+X"), [this] { editor->cut(); });
  addEdit("复制(&C)", QKeySequence("Ctrl+C"), [this] { editor->copy(); });
  addEdit("粘贴(&P)", QKeySequence("Ctrl+V"), [this] { editor->paste(); });
  addEdit("删除(&L)", QKeySequence("Ctrl+D"), [this] { editor->textCursor().removeSelectedText(); });
  addEdit("列扩充(&K)", QKeySequence(Qt::Key_F6), [this] { WidenClick(); });
  addEdit("列压缩(&M)", QKeySequence(Qt::SHIFT | Qt::Key_F6), [this] { NarrowClick(); });
  addEdit("全选(&A)", QKeySequence("Ctrl+A"), [this] { editor->selectAll(); });
  addEdit("字体设置(&F)", {}, [this] { FontClick(); });
}

QWidget* Tbdyedit::MakeToolPanel() {
  auto* panel = new QWidget(this);
  auto* row = new QHBoxLayout(panel);
  row->addWidget(new QLabel(Q("表线选项:"), panel));
  auto* group = new QButtonGroup(panel);
  struct Choice {
    QRadioButton** button;
    const char* name;
    const char* caption;
    BdyLineMode mode;
  };
  // Holds the addresses of the member pointers, so the loop below can fill in each member with the
  // button it makes.
  const Choice choices[] = {{&Button1, "Button1", "不画线", BdyLineMode::None},
                            {&Button2, "Button2", "画细线", BdyLineMode::Thin},
                            {&Button3, "Button3", "画粗线", BdyLineMode::Thick},
                            {&button4, "button4", "删线", BdyLineMode::Erase}};
  for (const Choice& choice : choices) {
    auto* button = new QRadioButton(Q(choice.caption), panel);
    button->setObjectName(choice.name);
    group->addButton(button);
    row->addWidget(button);
    // The mode is captured by value, as the table is gone when a click comes. Listening to
    // clicked, which setChecked does not emit, keeps SetLineMode from calling itself. The focus
    // goes back to the editor so that the arrow keys draw instead of moving between the radio
    // buttons.
    connect(button, &QRadioButton::clicked, this, [this, mode = choice.mode] {
      SetLineMode(mode);
      editor->setFocus();
    });
    *choice.button = button;
  }
  row->addStretch(1);
  return panel;
}

// Each showing starts with the default font and no line drawing, while text set beforehand is
// kept. Its line heights are redone for the font just set, under showing_, because applying a
// format also emits textChanged.
void Tbdyedit::showEvent(QShowEvent* event) {
  fontSpec = DefaultFont();
  editor->setFont(EditorScreenFont(fontSpec));
  showing_ = true;
  MakeLinesTouch(*editor);
  showing_ = false;
  SetLineMode(BdyLineMode::None);
  QDialog::showEvent(event);
}

// Keeps model and radio buttons together, whether the change comes from a click or from showEvent.
void Tbdyedit::SetLineMode(BdyLineMode mode) {
  text_.lineMode = mode;
  QRadioButton* buttons[] = {Button1, Button2, Button3, button4};
  const int index = mode == BdyLineMode::None ? 0 : mode == BdyLineMode::Thin ? 1 : mode == BdyLineMode::Thick ? 2 : 3;
  buttons[index]->setChecked(true);
}

void Tbdyedit::SetBdyText(const std::string& bytes) {
  text_.SetText(bytes);
  ShowAllLines();
}

void Tbdyedit::SetLines(const std::vector<std::string>& lines) {
  text_.SetLines(lines);
  ShowAllLines();
}

// Replaces the whole document, for text that comes from outside. setPlainText also clears the undo
// history, so edits made here go through ShowText instead.
void Tbdyedit::ShowAllLines() {
  shown_ = text_.DisplayLines();
  showing_ = true;
  editor->setPlainText(Joined(shown_));
  MakeLinesTouch(*editor);
  showing_ = false;
  PlaceCaret();
}

// The model gets the position first; the editor's caret is then derived from it.
void Tbdyedit::SetCaret(int line, int column) {
  text_.SetCaret(line, column);
  PlaceCaret();
}

bool Tbdyedit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Arrow keys on the keypad carry KeypadModifier, which is ignored here. With Shift, Ctrl or
    // Alt held, the key goes on to the editor, so selecting by Shift and arrow still works in a
    // drawing mode.
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && editorKeyDown(key->key())) return true;
  }
  return QDialog::eventFilter(watched, event);
}

// F9 in every mode, the arrows in a drawing mode: the text changes here and the caret
// moves as the text says, so the editor's own handling is skipped.
bool Tbdyedit::editorKeyDown(int key) {
  // Takes over the caret from the editor, since the commands below act at the model's caret.
  editorSelectionChange();
  if (key == Qt::Key_F9) {
    text_.CutLineAtCaret();
    ShowText();
    return true;
  }
  BoxSide side;
  // Returning false leaves the key to the editor, which then moves the caret as usual.
  if (text_.lineMode == BdyLineMode::None || !ArrowSide(key, side)) return false;
  text_.PressArrow(side);
  ShowText();
  return true;
}

void Tbdyedit::editorSelectionChange() {
  if (showing_) return;
  const QTextCursor cursor = editor->textCursor();
  const int line = cursor.blockNumber();
  // A block for which the model has no line yet leaves the model's caret where it was.
  if (line >= static_cast<int>(text_.Lines().size())) return;
  // The editor counts characters and the model counts byte columns: after one double-byte
  // character the caret is at character 1 but column 2.
  text_.SetCaret(line, static_cast<int>(GbkColumnOfCharIndex(text_.Lines()[line], cursor.positionInBlock())));
}

// Reads the document back block by block after the user's change. The lines go to text_ before
// they are moved into shown_, as the move leaves the local vector without them.
void Tbdyedit::editorTextChanged() {
  if (showing_) return;
  std::vector<std::string> lines;
  for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next()) {
    lines.push_back(block.text().toStdString());
  }
  text_.TakeDisplayLines(lines);
  shown_ = std::move(lines);
}

// Only the characters between the unchanged start and end of the text are replaced.
void Tbdyedit::ShowText() {
  // Must be taken before shown_ is overwritten, because it stands for what the document holds now.
  const QString before = Joined(shown_);
  shown_ = text_.DisplayLines();
  const QString after = Joined(shown_);
  const auto [common, commonEnd] = CommonEnds(before, after);
  const qsizetype head = static_cast<qsizetype>(common);
  const qsizetype tail = static_cast<qsizetype>(commonEnd);
  showing_ = true;
  QTextCursor cursor(editor->document());
  cursor.setPosition(static_cast<int>(head));
  // Selects the differing stretch. From "ab\ncd" to "ab\nxcd", head is 3 and tail 2: the selection
  // runs from 3 to 5 - 2 = 3, so it is empty, and the insertion is 6 - 2 - 3 = 1 character, the
  // "x". New blocks take the current block's format, which carries the fixed line height along.
  cursor.setPosition(static_cast<int>(before.size() - tail), QTextCursor::KeepAnchor);
  cursor.insertText(after.mid(head, after.size() - tail - head));
  showing_ = false;
  PlaceCaret();
}

// Turns the model's byte column back into a character position. The document must already show the
// model's lines, so callers update the text first. The guard stops the caret signal from writing
// the position back.
void Tbdyedit::PlaceCaret() {
  const int line = text_.caretLine();
  const QTextBlock block = editor->document()->findBlockByNumber(line);
  QTextCursor cursor(block);
  cursor.setPosition(block.position() + GbkCharIndexOfColumn(text_.Lines()[line], text_.caretColumn()));
  showing_ = true;
  editor->setTextCursor(cursor);
  showing_ = false;
}

// Like NarrowClick, follows the fixed sequence of a command: take the editor's caret, change the
// model, show the difference.
void Tbdyedit::WidenClick() {
  editorSelectionChange();
  text_.WidenColumn();
  ShowText();
}

void Tbdyedit::NarrowClick() {
  editorSelectionChange();
  text_.NarrowColumn();
  ShowText();
}

void Tbdyedit::PrintClick() {
  platform::PrintRequest request;
  request.allowPageRange = true;
  request.allowSelection = true;
  // The page range offered has at least one page, even for an empty text.
  request.maxPage = std::max(1, editor->document()->pageCount());
  const std::optional<platform::PrintChoice> choice = platform::Dialogs().Print(request);
  if (!choice) return;
  static const std::string kTitle = platform::Gbk("表定义");
  if (choice->range == platform::PrintChoice::Range::Selection) {
    // The selection is copied into a document of its own for printing. It needs the editor's
    // default font, because text without a font of its own falls back to its document's.
    QTextDocument selection;
    selection.setDefaultFont(editor->document()->defaultFont());
    QTextCursor(&selection).insertFragment(editor->textCursor().selection());
    PrintTextDocument(selection, kTitle, *choice);
  } else {
    PrintTextDocument(*editor->document(), kTitle, *choice);
  }
}

void Tbdyedit::PrinterSetupClick() { platform::Dialogs().PrinterSetup({}); }

void Tbdyedit::SaveAsClick() {
  static const std::string kFilter = platform::Gbk("统计表定义文件(*.BDY)|*.bdy|所有文件|*.*");
  static const std::string kOverwrite = platform::Gbk("覆盖文件 %s ?");
  static const std::string kCannotWrite = platform::Gbk("无法建立文件：");
  platform::FileRequest request;
  request.save = true;
  request.filter = kFilter;
  std::optional<std::string> chosen = platform::Dialogs().FileDialog(request);
  if (!chosen) return;
  std::string path = *chosen;
  // Only the file name is searched for a dot, not the folders: "T1" becomes "T1.BDY", while
  // "T1.txt" stays. This precedes the existence test so that the question concerns the file really
  // written.
  if (platform::ExtractFileName(path).find('.') == std::string::npos) path += ".BDY";
  if (platform::WinGetFileAttributes(path) != -1) {
    const platform::MessageAnswer answer =
        platform::Dialogs().MessageBox(platform::FormatMessage(kOverwrite, {platform::ShownPath(path)}),
                                       platform::Dialogs().ApplicationTitle(),
                                       platform::MessageButtons::YesNoCancel, platform::MessageIcon::Question);
    // No and Cancel both leave without writing.
    if (answer != platform::MessageAnswer::Yes) return;
  }
  // Writes the model's bytes, not the editor's text, so fonts and colours set in the editor are
  // not saved.
  if (!platform::ReplaceWholeFile(path, text_.Text())) throw std::runtime_error(kCannotWrite + platform::ShownPath(path));
}

void Tbdyedit::FontClick() {
  platform::FontRequest request;
  request.initial = fontSpec;
  const std::optional<platform::FontSpec> chosen = platform::Dialogs().ChooseFont(request);
  if (!chosen) return;
  fontSpec = *chosen;
  QTextCharFormat format;
  format.setFont(platform::ToQFont(*chosen));
  // The lowest byte is red, the next green, the third blue: 0x0000FF gives red 255 and nothing
  // else.
  format.setForeground(QColor(static_cast<int>(chosen->color & 0xFF), static_cast<int>((chosen->color >> 8) & 0xFF),
                              static_cast<int>((chosen->color >> 16) & 0xFF)));
  QTextCursor cursor = editor->textCursor();
  if (cursor.hasSelection()) {
    cursor.mergeCharFormat(format);
  } else {
    // Without a selection, the format applies to what is typed next.
    editor->mergeCurrentCharFormat(format);
  }
}

}  // namespace stats
