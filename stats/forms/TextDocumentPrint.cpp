/*
 * Prints a copy of a text document on the shared printer, so the caller's own layout stays
 * untouched. Pages are cut from one tall layout by shifting the canvas.
 */
#include "stats/forms/TextDocumentPrint.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>

#include <memory>

#include "platform/qt/PrintStart.h"
#include "platform/qt/SuitePrinter.h"

namespace stats {

bool PrintTextDocument(const QTextDocument& document, const std::string& title, const platform::PrintChoice& choice) {
  platform::SuitePrinter& printer = platform::SuitePrinter::Instance();
  QPrinter& device = printer.Printer();
  const QRectF page = device.pageLayout().paintRectPixels(device.resolution());
  // Laid out again for the printer: its resolution and page width.
  std::unique_ptr<QTextDocument> copy(document.clone());
  copy->documentLayout()->setPaintDevice(&device);
  copy->setPageSize(page.size());
  const int pageCount = copy->pageCount();
  int first = 1;
  int last = pageCount;
  if (choice.range == platform::PrintChoice::Range::Pages) {
    // The chosen range is clamped to the document: pages 3 to 9 of a five-page document print as 3
    // to 5.
    first = std::max(first, choice.fromPage);
    last = std::min(last, choice.toPage);
  }
  if (!platform::StartPrint(title)) return false;
  platform::SuitePrintJob job;
  QPainter& canvas = printer.Canvas();
  for (int number = first; number <= last; ++number) {
    // The first page needs no page break before it.
    if (number > first) printer.NewPage();
    canvas.save();
    // With a page height of 1000, page 3 is the strip from 2000 to 3000, moved up by 2000 onto the
    // sheet.
    const QRectF shown(0, (number - 1) * page.height(), page.width(), page.height());
    canvas.translate(0, -shown.top());
    copy->drawContents(&canvas, shown);
    canvas.restore();
  }
  printer.EndDoc();
  return true;
}

}  // namespace stats
