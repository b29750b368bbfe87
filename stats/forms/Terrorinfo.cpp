/*
 * Turns the GBK report text into coloured rich text and shows it modally. The caller sets
 * reportText first; showerrinfo refills the box from it at each showing, so no earlier report
 * remains.
 */
#include "stats/forms/Terrorinfo.h"

#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"

namespace stats {

namespace {

// Each CR LF becomes a single line feed, which the text cursor inserts as one paragraph break.
QString Shown(const std::string& text) {
  QString shown = platform::ToQString(text);
  shown.replace("\r\n", "\n");
  return shown;
}

void Insert(QTextCursor& cursor, const std::string& text, const QColor& color) {
  QTextCharFormat format;
  format.setForeground(color);
  cursor.insertText(Shown(text), format);
}

}  // namespace

Terrorinfo::Terrorinfo(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName("errorinfo");
  setWindowTitle(platform::ToQString(platform::Gbk("校核信息")));
  RichEdit1 = new QTextEdit(this);
  RichEdit1->setObjectName("RichEdit1");
  RichEdit1->setReadOnly(true);
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(RichEdit1);
  resize(640, 480);
}

void Terrorinfo::FillReport() {
  RichEdit1->clear();
  QTextCursor cursor(RichEdit1->document());
  const size_t lineEnd = reportText.find("\r\n");
  // Without a CR LF the position is npos, and substr then takes the whole report as the red line.
  Insert(cursor, reportText.substr(0, lineEnd), Qt::red);
  // The rest starts with the line break itself: "A\r\nB" gives a red "A", then a black break and
  // "B".
  if (lineEnd != std::string::npos) Insert(cursor, reportText.substr(lineEnd), Qt::black);
  // Inserting left the cursor at the end; moving it back opens a long report at its top.
  cursor.movePosition(QTextCursor::Start);
  RichEdit1->setTextCursor(cursor);
}

void Terrorinfo::showerrinfo() {
  FillReport();
  exec();
}

}  // namespace stats
