#pragma once
// The program-wide printer object: one QPrinter that every print of a program uses,
// holding the paper, orientation, resolution and number of copies that the printer
// dialogs set, so a print follows what the user chose last. Tests point it at a PDF
// file.

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <memory>
#include <string>

namespace platform {

class SuitePrinter {
 public:
  // The program's printer, made at first use (after the application object).
  static SuitePrinter& Instance();

  // The printer itself, for the printer dialogs and for reading its metrics.
  QPrinter& Printer() { return *printer_; }

  // A print: BeginDoc, drawing on Canvas() with NewPage() between pages, EndDoc.
  // BeginDoc is false when there is nowhere to print, or the printer or the PDF file
  // cannot be opened; the printer is then ready for the next print as before (a start
  // that failed halfway leaves no job open that would refuse later settings).
  bool BeginDoc(const std::string& title);
  QPainter& Canvas() { return *canvas_; }
  bool NewPage();
  // Ends the print; a PDF file gets its text maps mended (see PdfTextMap.h).
  void EndDoc();
  bool Printing() const { return canvas_ != nullptr; }
  // Whether a print has somewhere to go: a printer chosen, or a PDF file named.
  bool HasDestination() const;
  // The PDF file prints go into (Linux path); empty when they go to a printer.
  std::string PdfFile() const;
  int PageNumber() const { return pageNumber_; }

  void SetPaper(QPageSize::PageSizeId paper);
  QPageSize::PageSizeId Paper() const;
  void SetOrientation(QPageLayout::Orientation orientation);
  QPageLayout::Orientation Orientation() const;
  void SetResolution(int dotsPerInch);
  int Resolution() const { return printer_->resolution(); }
  void SetCopies(int copies);
  int Copies() const { return printer_->copyCount(); }
  // Prints go into the PDF file at `linuxPath` instead of a printer.
  void SetPdfFile(const std::string& linuxPath);
  // Prints go to the desktop's default printer again.
  void UseDefaultPrinter();

  // A fresh printer with the defaults (A4, portrait, 600 dpi, one copy).
  void Reset();

 private:
  SuitePrinter();
  // A new printer object with the settings of the one it replaces.
  void Renew();
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<QPainter> canvas_;
  int pageNumber_ = 0;
};

// Ends the program printer's job when it goes out of scope, however a print ends
// (a drawing that throws included). Ending it earlier by EndDoc is allowed.
class SuitePrintJob {
 public:
  SuitePrintJob() = default;
  ~SuitePrintJob() { SuitePrinter::Instance().EndDoc(); }
  SuitePrintJob(const SuitePrintJob&) = delete;
  SuitePrintJob& operator=(const SuitePrintJob&) = delete;
};

}  // namespace platform
