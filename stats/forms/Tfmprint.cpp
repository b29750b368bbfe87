/*
 * Draws the cover pages that CoverPages delivers and sends them to the shared printer as one job.
 * Print gathers the pages first, then borrows the printer with A4 landscape paper, and DrawPage
 * lays out each page through CoverCanvas. Positions are given in design pixels and scaled to the
 * real page, while font sizes stay in points.
 */
#include "stats/forms/Tfmprint.h"

#include <QDate>
#include <QFontMetrics>
#include <QPainter>

#include "platform/dialogs/DialogService.h"
#include "platform/text/Gbk.h"
#include "platform/qt/FontMapping.h"
#include "platform/qt/QtText.h"
#include "platform/qt/PrintStart.h"
#include "platform/qt/SuitePrinter.h"
#include "stats/CoverUnits.h"

namespace stats {
namespace {

constexpr int kPageWidth = 1123;  // A4 landscape in design pixels
constexpr int kCaptionLeft = 330;
constexpr int kValueLeft = 470;

// Maps design pixels to device pixels by the page width alone, using the same factor across and
// down. It keeps a reference to the painter, which must outlive it.
class CoverCanvas {
 public:
  explicit CoverCanvas(QPainter& painter) : painter_(painter) {
    const QRect page = painter.viewport();
    // A page 2246 device pixels wide gives a scale of 2, so a design x of 330 lands at 660.
    scale_ = static_cast<double>(page.width()) / kPageWidth;
  }
  // A text with its top left corner at (x, y); x < 0 centres it on the page.
  void Text(const std::string& text, int x, int y, const char* font, int points, bool bold = false) {
    if (text.empty()) return;
    painter_.setFont(Font(font, points, bold));
    // The metrics are taken for the printing device, not the screen, so widths and ascent are in
    // the same pixels as the scaled positions.
    const QFontMetrics metrics(painter_.font(), painter_.device());
    const QString shown = platform::ToQString(text);
    const int left = x >= 0 ? Scaled(x) : (painter_.viewport().width() - metrics.horizontalAdvance(shown)) / 2;
    // drawText takes the baseline, so the ascent is added to make y the top of the text.
    painter_.drawText(left, Scaled(y) + metrics.ascent(), shown);
  }
  // The largest size up to `points` at which the text is at most `width` wide.
  int FittingSize(const std::string& text, const char* font, int points, int width) {
    // Tries one point less each time the text is too wide: a text that first fits at 12 is
    // measured at 14, 13 and 12. The search stops at 5 without measuring, so at that size the text
    // may still be wider than asked.
    for (; points > 5; --points) {
      const QFontMetrics metrics(Font(font, points, false), painter_.device());
      if (metrics.horizontalAdvance(platform::ToQString(text)) <= Scaled(width)) break;
    }
    return points;
  }

 private:
  QFont Font(const char* name, int points, bool bold) const {
    return platform::ToQFont({platform::Gbk(name), points, bold});
  }
  int Scaled(int designPixels) const { return static_cast<int>(designPixels * scale_); }

  QPainter& painter_;
  double scale_ = 1;
};

void DrawPage(CoverCanvas& canvas, const CoverPage& page) {
  static const std::string kCaptions[] = {platform::Gbk("填报单位:"), platform::Gbk("负 责 人:"),
                                          platform::Gbk("填 表 人:"), platform::Gbk("联系电话:"),
                                          platform::Gbk("报送时间:")};
  static const std::string kSeal = platform::Gbk("(盖章)");
  static const std::string kSign = platform::Gbk("(签名)");
  static const std::string kMade = platform::Gbk("制");
  canvas.Text(page.secrecy, 900, 50, "黑体", 14);
  canvas.Text(page.year, -1, 120, "宋体", 26, true);
  canvas.Text(page.title1, -1, 190, "宋体", 26, true);
  canvas.Text(page.title2, -1, 250, "宋体", 26, true);
  canvas.Text(page.scope, -1, 310, "宋体", 16);
  // The two empty values belong to the lines signed by hand: Text skips them and only their
  // captions appear.
  const std::string values[] = {page.unit, "", "", page.phone, page.submitDate};
  for (int i = 0; i < 5; ++i) {
    const int top = 380 + 40 * i;
    canvas.Text(kCaptions[i], kCaptionLeft, top, "宋体", 14);
    // Only the unit name is shrunk. Its 250 design pixels from 470 end at 720, short of the seal
    // mark at 740 on the same line.
    const int points = i == 0 ? canvas.FittingSize(values[i], "宋体", 14, 250) : 14;
    canvas.Text(values[i], kValueLeft, top, "宋体", points);
  }
  canvas.Text(kSeal, 740, 380, "宋体", 12);
  canvas.Text(kSign, 740, 420, "宋体", 12);
  canvas.Text(kSign, 740, 460, "宋体", 12);
  if (page.showBody1) canvas.Text(page.body1, kCaptionLeft, page.body1Top, "宋体", 14);
  if (page.showBody2) canvas.Text(page.body2, kCaptionLeft, page.body2Top, "宋体", 14);
  if (page.showMark) canvas.Text(kMade, kCaptionLeft + page.markLeft, 615, "宋体", 14);
  canvas.Text(page.coverDate, -1, 680, "宋体", 14);
}

}  // namespace

Tfmprint::Tfmprint(TmainData& main) : main_(main) {}

bool Tfmprint::Print() {
  static const std::string kTitle = platform::Gbk("封面");
  std::string error;
  const std::vector<CoverPage> pages = CoverPages(main_, QDate::currentDate().year(), error);
  if (!error.empty()) {
    platform::Dialogs().ReportError(error);
    return false;
  }
  // Nothing to print ends here, before the printer's paper is touched.
  if (pages.empty()) return false;
  // The cover's paper is its own: the program's printer gets its paper back after.
  platform::SuitePrinter& printer = platform::SuitePrinter::Instance();
  const QPageSize::PageSizeId paper = printer.Paper();
  const QPageLayout::Orientation orientation = printer.Orientation();
  printer.SetPaper(QPageSize::A4);
  printer.SetOrientation(QPageLayout::Landscape);
  const bool started = platform::StartPrint(kTitle);
  if (started) {
    platform::SuitePrintJob job;
    CoverCanvas canvas(printer.Canvas());
    for (size_t i = 0; i < pages.size(); ++i) {
      // A new page is asked for between covers only, so three covers make two calls and no blank
      // sheet comes first.
      if (i > 0) printer.NewPage();
      DrawPage(canvas, pages[i]);
    }
    printer.EndDoc();
  }
  // Reached whether or not the job started, so a refused start also gives the paper and
  // orientation back.
  printer.SetPaper(paper);
  printer.SetOrientation(orientation);
  return started;
}

}  // namespace stats
