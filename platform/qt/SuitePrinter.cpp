/*
 * Holds one QPrinter for the whole program and, while a job runs, the QPainter that draws on it.
 * canvas_ marks the state: BeginDoc sets it, NewPage needs it, and EndDoc clears it and then mends
 * the text of a PDF. Reset and Renew put a new QPrinter in place of the old one, so a reference to
 * the printer must not be kept across Reset or BeginDoc.
 */
#include "platform/qt/SuitePrinter.h"

#include <QPrinterInfo>

#include "platform/qt/PdfTextMap.h"
#include "platform/qt/QtText.h"

namespace platform {

namespace {

// In dots per inch: the 210 mm width of A4 comes to about 4960 dots, margins included.
constexpr int kDefaultResolution = 600;

}  // namespace

SuitePrinter& SuitePrinter::Instance() {
  static SuitePrinter printer;
  return printer;
}

SuitePrinter::SuitePrinter() { Reset(); }

void SuitePrinter::Reset() {
  // A running job must end while the printer its painter draws on still exists. In the constructor
  // there is no canvas yet, so the call returns before it touches the null printer_.
  EndDoc();
  printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer_->setResolution(kDefaultResolution);
  printer_->setPageSize(QPageSize(QPageSize::A4));
  printer_->setPageOrientation(QPageLayout::Portrait);
  printer_->setCopyCount(1);
}

void SuitePrinter::SetPaper(QPageSize::PageSizeId paper) { printer_->setPageSize(QPageSize(paper)); }

QPageSize::PageSizeId SuitePrinter::Paper() const { return printer_->pageLayout().pageSize().id(); }

void SuitePrinter::SetOrientation(QPageLayout::Orientation orientation) {
  printer_->setPageOrientation(orientation);
}

QPageLayout::Orientation SuitePrinter::Orientation() const {
  return printer_->pageLayout().orientation();
}

void SuitePrinter::SetResolution(int dotsPerInch) { printer_->setResolution(dotsPerInch); }

void SuitePrinter::SetCopies(int copies) { printer_->setCopyCount(copies); }

void SuitePrinter::SetPdfFile(const std::string& linuxPath) {
  // With the format set outright, a name without the .pdf ending still gives a PDF.
  printer_->setOutputFormat(QPrinter::PdfFormat);
  printer_->setOutputFileName(QString::fromStdString(linuxPath));
}

void SuitePrinter::UseDefaultPrinter() {
  printer_->setOutputFileName(QString());
  printer_->setOutputFormat(QPrinter::NativeFormat);
  QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
  if (!defaultPrinter.isNull()) printer_->setPrinterName(defaultPrinter.printerName());
}

bool SuitePrinter::HasDestination() const {
  // PDF output without a file name counts as no destination.
  if (printer_->outputFormat() == QPrinter::PdfFormat) return !printer_->outputFileName().isEmpty();
  return !printer_->printerName().isEmpty();
}

std::string SuitePrinter::PdfFile() const {
  if (printer_->outputFormat() != QPrinter::PdfFormat) return std::string();
  return printer_->outputFileName().toStdString();
}

bool SuitePrinter::BeginDoc(const std::string& title) {
  EndDoc();
  if (!HasDestination()) return false;
  printer_->setDocName(ToQString(title));
  // The painter stays local until begin succeeds, so a failed start leaves canvas_ null and
  // NewPage and EndDoc see no job.
  auto canvas = std::make_unique<QPainter>();
  if (!canvas->begin(printer_.get())) {
    // A job that began and failed stays open in Qt's printer, which then refuses every
    // later change (another printer, a PDF file): a new printer object takes its place.
    if (printer_->printerState() == QPrinter::Active) Renew();
    return false;
  }
  canvas_ = std::move(canvas);
  pageNumber_ = 1;
  return true;
}

void SuitePrinter::Renew() {
  auto fresh = std::make_unique<QPrinter>(QPrinter::HighResolution);
  fresh->setOutputFormat(printer_->outputFormat());
  if (printer_->outputFormat() == QPrinter::PdfFormat) {
    fresh->setOutputFileName(printer_->outputFileName());
  } else if (!printer_->printerName().isEmpty()) {
    fresh->setPrinterName(printer_->printerName());
  }
  fresh->setResolution(printer_->resolution());
  fresh->setPageLayout(printer_->pageLayout());
  fresh->setCopyCount(printer_->copyCount());
  fresh->setCollateCopies(printer_->collateCopies());
  fresh->setDocName(printer_->docName());
  printer_ = std::move(fresh);
}

bool SuitePrinter::NewPage() {
  // The number rises only once Qt has opened the page: the 1 set by BeginDoc becomes 2 at the
  // first success.
  if (!canvas_ || !printer_->newPage()) return false;
  ++pageNumber_;
  return true;
}

void SuitePrinter::EndDoc() {
  if (!canvas_) return;
  canvas_->end();
  canvas_.reset();
  pageNumber_ = 0;
  // The file is complete only after end(), and the mend works on the finished file in place.
  if (printer_->outputFormat() == QPrinter::PdfFormat && !printer_->outputFileName().isEmpty())
    MendPdfTextMaps(printer_->outputFileName().toStdString());
}

}  // namespace platform
