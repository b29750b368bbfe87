/*
 * Turns the shown sheets of a workbook into painted pages, for a direct print and for the preview
 * alike. Both callers set the first sheet's page layout before their painter starts; PaintBook
 * then walks the sheets, sets the layout of later ones, starts the pages between them and hands
 * each page to a PagePainter. WorkbookPages measures in points, and `unit` converts these to
 * device pixels with the sheet's scale included. LayoutKeeper holds the printer's earlier layout
 * for the length of a print or preview.
 */
#include "platform/qt/WorkbookPainter.h"

#include <QFile>
#include <QPrintPreviewDialog>

#include <functional>
#include <map>

#include "platform/documents/WorkbookPages.h"
#include "platform/qt/FontMapping.h"
#include "platform/qt/PdfTextMap.h"
#include "platform/qt/QtText.h"
#include "platform/qt/SuitePrinter.h"

namespace platform {

namespace {

constexpr double kDefaultFontSize = 11;  // points, the workbook's own font
constexpr double kTextPadding = 2;       // points between a text and its cell's sides

// Margins are in inches and become points, so 0.5 gives 36. A paper code not listed here falls
// back to A4.
QPageLayout SheetLayout(const Sheet& sheet) {
  const PageSetup& page = sheet.page;
  const QPageSize paper(page.paper == PageSetup::kA4 || page.paper == PageSetup::kPrinterPaper ? QPageSize::A4
                        : page.paper == 1                                                       ? QPageSize::Letter
                        : page.paper == 8                                                       ? QPageSize::A3
                        : page.paper == 11                                                      ? QPageSize::A5
                                                                                                : QPageSize::A4);
  const auto orientation =
      page.orientation == PageOrientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
  const QMarginsF margins(page.left * 72, page.top * 72, page.right * 72, page.bottom * 72);
  return QPageLayout(paper, orientation, margins, QPageLayout::Point, QMarginsF());
}

// The pointers lead into book.sheets, so the workbook must not change while they are in use.
std::vector<const Sheet*> ShownSheets(const Workbook& book) {
  std::vector<const Sheet*> shown;
  for (const Sheet& sheet : book.sheets)
    if (!sheet.hidden) shown.push_back(&sheet);
  return shown;
}

WorkbookPages PagesOf(const Sheet& sheet) {
  // fullRect follows the orientation: a landscape A4 sheet is paged as about 842 by 595 points.
  const QSizeF paper = SheetLayout(sheet).fullRect(QPageLayout::Point).size();
  return WorkbookPages(sheet, paper.width(), paper.height());
}

// One page of one sheet drawn in device pixels: `unit` pixels per sheet point (the
// print scale included).
class PagePainter {
 public:
  PagePainter(QPainter& painter, const Sheet& sheet, const WorkbookPages& pages, const SheetPage& page, double unit,
              double offsetX)
      : painter_(painter), sheet_(sheet), pages_(pages), unit_(unit) {
    // The two maps hold just this page's columns and rows, which is how Shows can tell whether a
    // cell belongs to it. Rows are stacked in the order page.rows lists them, so their numbers may
    // jump, as after repeated title rows.
    double x = offsetX;
    for (int column = page.firstColumn; column <= page.lastColumn; ++column) {
      left_[column] = x;
      x += pages.ColumnWidth(column) * unit;
    }
    double y = 0;
    for (int row : page.rows) {
      top_[row] = y;
      y += pages.RowHeight(row) * unit;
    }
  }

  void Paint() {
    for (const auto& [place, cell] : sheet_.cells) {
      const auto [row, column] = place;
      if (!Shows(row, column)) continue;
      const CellRange* merge = sheet_.MergeAt(row, column);
      // The top-left cell of a merged range supplies the fill and text for the range; its other
      // cells are skipped in this pass.
      if (merge && (merge->firstRow != row || merge->firstColumn != column)) continue;
      const QRectF box = merge ? VisiblePart(*merge) : CellBox(row, column);
      if (cell.format.fill != kAutomaticColour) painter_.fillRect(box, QColor::fromRgb(cell.format.fill));
      if (!cell.text.empty()) PaintText(cell, merge ? box : TextBox(row, column, cell));
    }
    // Frame lines need a pass of their own after the fills, or the fill of a neighbouring cell
    // would cover half of a shared line.
    for (const auto& [place, cell] : sheet_.cells)
      if (Shows(place.first, place.second)) PaintBorders(place.first, place.second, cell.format.borders);
  }

 private:
  bool Shows(int row, int column) const { return top_.count(row) && left_.count(column); }

  QRectF CellBox(int row, int column) const {
    return QRectF(left_.at(column), top_.at(row), pages_.ColumnWidth(column) * unit_, pages_.RowHeight(row) * unit_);
  }

  // The part of a merged range on this page.
  QRectF VisiblePart(const CellRange& range) const {
    // A range over columns 2 to 5 on a page that ends with column 3 gives the box of columns 2 and
    // 3.
    QRectF box;
    for (int row = range.firstRow; row <= range.lastRow; ++row)
      for (int column = range.firstColumn; column <= range.lastColumn; ++column)
        if (Shows(row, column)) box = box.isNull() ? CellBox(row, column) : box.united(CellBox(row, column));
    return box;
  }

  // A cell with a fill or borders but no text still counts as empty; one inside a merged range
  // does not, so a text stops before it.
  bool Empty(int row, int column) const {
    const SheetCell* cell = sheet_.Find(row, column);
    return (!cell || cell->text.empty()) && !sheet_.MergeAt(row, column);
  }

  // A text that does not wrap runs on over the empty cells beside it, on its reading side.
  QRectF TextBox(int row, int column, const SheetCell& cell) const {
    QRectF box = CellBox(row, column);
    if (cell.format.wrap) return box;
    const HorizontalAlign align = cell.format.horizontal;
    if (align == HorizontalAlign::Left || (align == HorizontalAlign::General && !cell.number)) {
      // With text in column 1, columns 2 and 3 empty and column 4 filled, the box covers columns 1
      // to 3. The left_ check also ends the run at the page's edge. Centred text matches neither
      // branch and keeps its own cell.
      for (int next = column + 1; left_.count(next) && Empty(row, next); ++next) box = box.united(CellBox(row, next));
    } else if (align == HorizontalAlign::Right || (align == HorizontalAlign::General && cell.number)) {
      for (int next = column - 1; left_.count(next) && Empty(row, next); --next) box = box.united(CellBox(row, next));
    }
    return box;
  }

  void PaintText(const SheetCell& cell, const QRectF& box) {
    const CellFormat& format = cell.format;
    // The workbook's own font is a sans face. A font always names its family: the
    // preview records fonts, and Qt cannot record one without a family.
    static const std::string sansFace = Gbk("宋体");
    QFont font(FontFamily(format.font.name.empty() ? sansFace : format.font.name));
    // Takes the print scale but not the resolution: a font without a size at scale 0.5 comes out
    // at 5.5 points.
    font.setPointSizeF((format.font.size > 0 ? format.font.size : kDefaultFontSize) * pages_.Scale());  // QFont's points follow the device
    font.setBold(format.font.bold);
    font.setItalic(format.font.italic);
    // Shaped Latin runs of the CJK faces draw digits with glyphs that a PDF's text map
    // cannot name ("N1" would read back as "N"); cell texts need no shaping.
    font.setStyleStrategy(QFont::PreferNoShaping);
    painter_.setFont(font);
    painter_.setPen(format.font.colour == kAutomaticColour ? QColor(Qt::black) : QColor::fromRgb(format.font.colour));
    // General alignment depends on the content: numbers go right, other texts left.
    int flags = format.horizontal == HorizontalAlign::Center                                ? Qt::AlignHCenter
                : format.horizontal == HorizontalAlign::Right                               ? Qt::AlignRight
                : format.horizontal == HorizontalAlign::General && cell.number ? Qt::AlignRight
                                                                                            : Qt::AlignLeft;
    flags |= format.vertical == VerticalAlign::Top      ? Qt::AlignTop
             : format.vertical == VerticalAlign::Center ? Qt::AlignVCenter
                                                        : Qt::AlignBottom;
    // Breaks between any two characters, so a long run without spaces also stays within the cell's
    // width.
    if (format.wrap) flags |= Qt::TextWrapAnywhere;
    const double pad = kTextPadding * unit_;
    const QRectF inner = box.adjusted(pad, 0, -pad, 0);
    // The clip keeps a long text out of occupied neighbours. It has to be undone by restore, or
    // the cells and frame lines drawn afterwards would be cut to this box.
    painter_.save();
    painter_.setClipRect(box);
    painter_.drawText(inner, flags, ToQString(cell.text));
    painter_.restore();
  }

  // A cell's frame lines; inside a merged range only those on the range's edge show.
  void PaintBorders(int row, int column, const CellBorders& borders) {
    if (borders == CellBorders{}) return;
    const CellRange* merge = sheet_.MergeAt(row, column);
    const QRectF box = CellBox(row, column);
    QPen pen(Qt::black);
    // A line is 0.75 points wide before scaling, which is 6.25 pixels at 600 dpi and scale 1.
    pen.setWidthF(0.75 * unit_);
    painter_.setPen(pen);
    // Cells along a merged range's edge each draw their own stretch of its outline, so the frame
    // is complete only if all of them carry the border.
    if (borders.left && (!merge || column == merge->firstColumn)) painter_.drawLine(box.topLeft(), box.bottomLeft());
    if (borders.right && (!merge || column == merge->lastColumn)) painter_.drawLine(box.topRight(), box.bottomRight());
    if (borders.top && (!merge || row == merge->firstRow)) painter_.drawLine(box.topLeft(), box.topRight());
    if (borders.bottom && (!merge || row == merge->lastRow)) painter_.drawLine(box.bottomLeft(), box.bottomRight());
  }

  QPainter& painter_;
  const Sheet& sheet_;
  const WorkbookPages& pages_;
  double unit_;
  std::map<int, double> left_, top_;
};

// Paints every page; `newPage` starts each page after the first, `layout` sets the
// page layout before a sheet's first page.
bool PaintBook(const Workbook& book, QPainter& painter, QPrinter& printer, const std::function<bool()>& newPage) {
  bool first = true;
  for (const Sheet* sheet : ShownSheets(book)) {
    const WorkbookPages pages = PagesOf(*sheet);
    // QPrinter applies a new layout to the page begun by the next newPage(), so this has to
    // precede it, with no drawing in between.
    if (!first) printer.setPageLayout(SheetLayout(*sheet));
    for (const SheetPage& page : pages.Pages()) {
      // `first` runs on across sheets, so a new sheet also starts a new page. A refused page ends
      // the whole print with false.
      if (!first && !newPage()) return false;
      first = false;
      // At 600 dpi and scale 1 a point is 8.33 pixels, so a column 72 points wide takes 600.
      const double unit = printer.resolution() / 72.0 * pages.Scale();
      double width = 0;
      for (int column = page.firstColumn; column <= page.lastColumn; ++column) width += pages.ColumnWidth(column) * unit;
      const double room = printer.pageLayout().paintRectPixels(printer.resolution()).width();
      // A page 3000 pixels wide in a room of 4000 starts at 500; one wider than the room starts at
      // 0 rather than left of the margin.
      const double offset = sheet->page.centreHorizontally ? std::max(0.0, (room - width) / 2) : 0;
      PagePainter(painter, *sheet, pages, page, unit, offset).Paint();
    }
  }
  return true;
}

// Puts the printer's page layout back when a workbook print is over.
class LayoutKeeper {
 public:
  explicit LayoutKeeper(QPrinter& printer) : printer_(printer), kept_(printer.pageLayout()) {}
  ~LayoutKeeper() {
    // A printer with a job still running keeps its layout.
    if (printer_.printerState() != QPrinter::Active) printer_.setPageLayout(kept_);
  }

 private:
  QPrinter& printer_;
  QPageLayout kept_;
};

}  // namespace

// Pages are counted with the same PagesOf that PaintBook uses, so hidden sheets add nothing and
// the count agrees with the print.
int WorkbookPageCount(const Workbook& book) {
  int count = 0;
  for (const Sheet* sheet : ShownSheets(book)) count += static_cast<int>(PagesOf(*sheet).Pages().size());
  return count;
}

bool PrintWorkbook(const Workbook& book, const std::string& title) {
  const std::vector<const Sheet*> shown = ShownSheets(book);
  if (shown.empty()) return false;
  SuitePrinter& suite = SuitePrinter::Instance();
  LayoutKeeper keeper(suite.Printer());
  // Set before BeginDoc because PaintBook leaves the first sheet's layout to its caller.
  suite.Printer().setPageLayout(SheetLayout(*shown.front()));
  if (!suite.BeginDoc(title)) return false;
  // Made only once the job has started. Being declared after `keeper` it is destroyed before it,
  // so EndDoc runs before the keeper looks at the printer's state.
  SuitePrintJob job;
  return PaintBook(book, suite.Canvas(), suite.Printer(), [&suite] { return suite.NewPage(); });
}

void PreviewWorkbook(const Workbook& book, const std::string& title, QWidget* parent) {
  QPrinter& printer = SuitePrinter::Instance().Printer();
  LayoutKeeper keeper(printer);
  // The preview does not go through BeginDoc, so the job's name is given to the printer here.
  printer.setDocName(ToQString(title));
  const std::vector<const Sheet*> shown = ShownSheets(book);
  if (!shown.empty()) printer.setPageLayout(SheetLayout(*shown.front()));
  QPrintPreviewDialog preview(&printer, parent);
  preview.setObjectName("WorkbookPreview");
  preview.setWindowTitle(ToQString(title));
  // The dialog may ask for the pages repeatedly, for instance after a settings change, so each
  // request restores the first sheet's layout and paints the whole book with a new painter.
  // Holding `book` by reference is enough, as exec() returns only when the dialog closes.
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&book](QPrinter* target) {
    const std::vector<const Sheet*> sheets = ShownSheets(book);
    if (!sheets.empty()) target->setPageLayout(SheetLayout(*sheets.front()));
    QPainter painter(target);
    PaintBook(book, painter, *target, [target] { return target->newPage(); });
  });
  preview.exec();
  // A print from the preview into a PDF file gets the text maps a print of the
  // program's printer gets (see PdfTextMap.h).
  if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty() &&
      QFile::exists(printer.outputFileName()))
    MendPdfTextMaps(printer.outputFileName().toStdString());
}

}  // namespace platform
