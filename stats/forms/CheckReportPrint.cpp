/*
 * Lays the check report out into pages from the printer's physical page width and the screen's
 * resolution, then draws each page's texts on the printer's canvas. The layout needs only the
 * printer's settings, so it is done before the print starts.
 */
#include "stats/forms/CheckReportPrint.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include "platform/qt/FontMapping.h"
#include "platform/qt/PrintStart.h"
#include "platform/qt/QtText.h"
#include "platform/qt/SuitePrinter.h"
#include "platform/text/Gbk.h"
#include "stats/CheckReportPages.h"

namespace stats {
namespace {

// Without a primary screen, 96 dots per inch is assumed.
int ScreenDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? static_cast<int>(screen->logicalDotsPerInchX()) : 96;
}

// Draws a text with its top left corner at the position, as the page was designed.
void Draw(QPainter& canvas, const PrintedText& text) {
  platform::FontSpec fontWanted;
  fontWanted.name = text.fontName;
  fontWanted.pointSize = text.pointSize;
  const QFont font = platform::ToQFont(fontWanted);
  canvas.setFont(font);
  const QFontMetrics metrics(font, canvas.device());
  // drawText takes the baseline, so the ascent is added to the top edge. It is measured on the
  // canvas's device, whose resolution differs from the screen's.
  canvas.drawText(text.x, text.y + metrics.ascent(), platform::ToQString(text.text));
}

}  // namespace

bool PrintCheckReport(const std::string& report) {
  static const std::string kTitle = platform::Gbk("校核结果");
  platform::SuitePrinter& printer = platform::SuitePrinter::Instance();
  QPrinter& device = printer.Printer();
  const int physicalWidth = device.pageLayout().fullRectPixels(device.resolution()).width();
  const std::vector<PrintedPage> pages = CheckReportPages(report, CheckReportScale(physicalWidth, ScreenDpi()));
  if (!platform::StartPrint(kTitle)) return false;
  platform::SuitePrintJob job;
  for (size_t i = 0; i < pages.size(); ++i) {
    // The first page is already open, so three pages need two calls.
    if (i > 0) printer.NewPage();
    for (const PrintedText& text : pages[i]) Draw(printer.Canvas(), text);
  }
  printer.EndDoc();
  return true;
}

}  // namespace stats
