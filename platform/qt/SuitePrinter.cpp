#include "platform/qt/SuitePrinter.h"

#include <QPrinterInfo>

#include "platform/qt/PdfTextMap.h"
#include "platform/qt/QtText.h"

namespace platform {

namespace {

constexpr int kDefaultResolution = 600;

}  // namespace

SuitePrinter& SuitePrinter::Instance() {
  static SuitePrinter printer;
  return printer;
}

SuitePrinter::SuitePrinter() { Reset(); }

void SuitePrinter::Reset() {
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
  printer_->setOutputFormat(QPrinter::PdfFormat);
  printer_->setOutputFileName(QString::fromStdString(linuxPath));
}

void SuitePrinter::UseDefaultPrinter() {
  printer_->setOutputFileName(QString());
  printer_->setOutputFormat(QPrinter::NativeFormat);
  QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
  if (!defaultPrinter.isNull()) printer_->setPrinterName(defaultPrinter.printerName());
}

bool SuitePrinter::BeginDoc(const std::string& title) {
  EndDoc();
  printer_->setDocName(ToQString(title));
  auto canvas = std::make_unique<QPainter>();
  if (!canvas->begin(printer_.get())) return false;
  canvas_ = std::move(canvas);
  pageNumber_ = 1;
  return true;
}

bool SuitePrinter::NewPage() {
  if (!canvas_ || !printer_->newPage()) return false;
  ++pageNumber_;
  return true;
}

void SuitePrinter::EndDoc() {
  if (!canvas_) return;
  canvas_->end();
  canvas_.reset();
  pageNumber_ = 0;
  if (printer_->outputFormat() == QPrinter::PdfFormat && !printer_->outputFileName().isEmpty())
    MendPdfTextMaps(printer_->outputFileName().toStdString());
}

}  // namespace platform
