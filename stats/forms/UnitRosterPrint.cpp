/*
 * Turns the rows of a unit grid into printed pages. dbprint() asks for the title, reads headings,
 * widths and record texts from the grid, has RosterPages() lay them out with the printer's
 * measures, fits each page to the printer's fonts and then draws it. Measuring and drawing both
 * take their font from RosterItemFont(), so a text comes out as wide as it was measured. The
 * dataset is walked through its own cursor, which ends on the first record.
 */
#include "stats/forms/UnitRosterPrint.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/DialogService.h"
#include "platform/qt/DataSetGrid.h"
#include "platform/qt/FontMapping.h"
#include "platform/qt/PrintStart.h"
#include "platform/qt/QtText.h"
#include "platform/qt/SuitePrinter.h"
#include "platform/text/Gbk.h"
#include "stats/UnitRoster.h"
#include "stats/forms/Tdhk.h"

namespace stats {
namespace {

using platform::Gbk;

// The title the operator enters; the dialog's edit gets its own text back afterwards.
std::optional<std::string> AskTitle(Tdhk& dhk) {
  const QString kept = dhk.Edit1->text();
  dhk.Label1->setText(platform::ToQString(Gbk("请要输入打印标题:")));
  dhk.Edit1->setText(platform::ToQString(Gbk("统 计 人 员 花 名 册")));
  const bool confirmed = dhk.exec() == QDialog::Accepted;
  // Read before the kept text goes back into the same edit.
  const std::string title = platform::ToGbk(dhk.Edit1->text());
  dhk.Edit1->setText(kept);
  // A cancelled dialog gives nullopt, which dbprint() can tell from a title confirmed with no text
  // in it.
  if (!confirmed) return std::nullopt;
  return title;
}

int TextWidth(const RosterItem& item, QPaintDevice& device) {
  return QFontMetrics(RosterItemFont(item), &device).horizontalAdvance(platform::ToQString(item.text));
}

// The text within `room` device pixels: smaller a point at a time, then cut short.
void FitText(RosterItem& item, int room, QPaintDevice& device) {
  // An 8 pt text that is too wide is tried at 7 and 6 pt; if it still does not fit, it is
  // shortened at 6 pt. A text that starts at 6 pt or less keeps its size and goes straight to
  // shortening.
  constexpr int kSmallest = 6;
  while (item.pointSize > kSmallest && TextWidth(item, device) > room) --item.pointSize;
  if (TextWidth(item, device) <= room) return;
  const QFontMetrics metrics(RosterItemFont(item), &device);
  item.text = platform::ToGbk(metrics.elidedText(platform::ToQString(item.text), Qt::ElideRight, room));
}

void DrawItem(QPainter& canvas, const RosterItem& item) {
  if (item.kind == RosterItem::Kind::Box) {
    canvas.setBrush(Qt::NoBrush);
    // Width 0 is Qt's cosmetic pen: a line one device pixel wide, whatever the printer's
    // resolution.
    canvas.setPen(QPen(Qt::black, 0));
    canvas.drawRect(item.x, item.y, item.width, item.height);
    return;
  }
  const QFont font = RosterItemFont(item);
  canvas.setFont(font);
  // item.y is the top of the text, while drawText() wants the baseline, hence the added ascent.
  canvas.drawText(item.x, item.y + QFontMetrics(font, canvas.device()).ascent(), platform::ToQString(item.text));
}

// The columns as the grid shows them, and every record's texts from the first one.
std::vector<std::vector<std::string>> GridRecords(platform::DataSetGrid& grid, std::vector<RosterColumn>& columns) {
  // Expects a model with a dataset, which dbprint() has checked, and leaves the cursor behind the
  // last record.
  platform::DataSetModel& model = *grid.Model();
  for (int i = 0; i < model.columnCount(); ++i)
    columns.push_back({platform::ToGbk(model.headerData(i, Qt::Horizontal).toString()), grid.columnWidth(i)});
  platform::TDataSet& dataSet = *model.DataSet();
  std::vector<std::vector<std::string>> records;
  for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
    std::vector<std::string>& texts = records.emplace_back();
    for (int i = 0; i < model.columnCount(); ++i) {
      const platform::TField* field = model.FieldOf(i);
      // A column without a field adds an empty text, so that each record has as many texts as
      // there are columns and the later ones do not shift.
      texts.push_back(field ? field->AsString() : std::string());
    }
  }
  return records;
}

// The body text height is the line height of 宋体 13 pt on the printer, as a text
// extent gives it for any text.
RosterMetrics PrinterMetrics(QPrinter& device) {
  RosterMetrics metrics;
  metrics.dpiX = device.logicalDpiX();
  metrics.dpiY = device.logicalDpiY();
  const QScreen* screen = QGuiApplication::primaryScreen();
  // 96 stands in when there is no primary screen to ask.
  metrics.screenDpi = screen ? static_cast<int>(screen->logicalDotsPerInchX()) : 96;
  metrics.pageWidth = device.width();
  metrics.pageHeight = device.height();
  RosterItem body;
  body.fontName = Gbk("宋体");
  body.pointSize = 13;
  metrics.bodyTextHeight = QFontMetrics(RosterItemFont(body), &device).height();
  return metrics;
}

}  // namespace

QFont RosterItemFont(const RosterItem& item) {
  platform::FontSpec font;
  font.name = item.fontName;
  font.pointSize = item.pointSize;
  font.bold = item.bold;
  return platform::ToQFont(font);
}

void FitRosterPage(RosterPage& page, int pageWidth, QPaintDevice& device) {
  bool titled = false;
  const RosterItem* box = nullptr;
  for (RosterItem& item : page) {
    if (item.kind == RosterItem::Kind::Box) {
      box = &item;
      continue;
    }
    if (!titled) {
      titled = true;
      // With a page 4000 wide and a title of 1000, the title starts at 1500. This branch comes
      // first, so the title is not shrunk, even with a box before it.
      item.x = (pageWidth - TextWidth(item, device)) / 2;
    } else if (box) {
      // For a box at x 100, 300 wide, with its text at 110, the indent is 10 and the room 300 - 20
      // = 280.
      FitText(item, box->width - 2 * (item.x - box->x), device);  // the indent on both sides
    }
    // A box counts for the item directly after it; a second text in a row is left as laid out.
    box = nullptr;
  }
}

void DrawRosterPage(QPainter& canvas, const RosterPage& page) {
  for (const RosterItem& item : page) DrawItem(canvas, item);
}

bool dbprint(platform::DataSetGrid& grid, Tdhk& dhk) {
  const std::optional<std::string> title = AskTitle(dhk);
  if (!title || !grid.Model() || !grid.Model()->DataSet()) return false;
  platform::TDataSet& dataSet = *grid.Model()->DataSet();
  if (!dataSet.Active() || dataSet.IsEmpty()) return false;
  platform::SuitePrinter& printer = platform::SuitePrinter::Instance();
  // Set before PrinterMetrics() reads the page width and height, which depend on the orientation.
  printer.SetOrientation(QPageLayout::Portrait);
  std::vector<RosterColumn> columns;
  const std::vector<std::vector<std::string>> records = GridRecords(grid, columns);
  // Reading left the cursor at the end; the grid is put back on its first row, not on the row it
  // had before.
  dataSet.First();
  std::vector<RosterPage> pages = RosterPages(*title, PrinterMetrics(printer.Printer()), columns, records);
  for (RosterPage& page : pages) FitRosterPage(page, printer.Printer().width(), printer.Printer());
  if (!platform::StartPrint(*title)) return false;
  platform::SuitePrintJob job;
  for (size_t i = 0; i < pages.size(); ++i) {
    // The first page needs no call: three pages take two calls of NewPage().
    if (i > 0) printer.NewPage();
    DrawRosterPage(printer.Canvas(), pages[i]);
  }
  printer.EndDoc();
  platform::Dialogs().MessageBox(Gbk("打印完成"), Gbk("打印"), platform::MessageButtons::Ok,
                                 platform::MessageIcon::Question);
  return true;
}

}  // namespace stats
