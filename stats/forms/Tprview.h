#pragma once
// Tprview: the preview window ("打印预览窗口"). After it is shown, a timer makes the
// selected units' sheets one page per tick, keeps each finished sheet as an image and
// saves it as temp<k>.jpg in the temporary folder; the first sheet shows as soon as it
// is made. Paging, zoom and scroll bars work while sheets are still being made; 打印
// prints the same selection once every sheet is made; 返回 stops the run and closes.
// The printing run and the query print live in TprviewPrint.cpp.

#include <QDialog>
#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "stats/PreviewZoom.h"
#include "stats/forms/SheetSource.h"

class QLabel;
class QPushButton;
class QScrollBar;
class QTimer;

namespace stats {

class PageRenderer;
struct QueryPrintSource;
class Tlist6;
class TmainData;

class Tprview : public QDialog {
 public:
  Tprview(TmainData& main, Tlist6& list6, QWidget* parent = nullptr);
  ~Tprview() override;

  QLabel* Image1 = nullptr;  // the sheet shown, stretched to its size
  QImage Image2;             // the page canvas the sheets are drawn on
  QWidget* Panel1 = nullptr;
  QPushButton* BitBtn1 = nullptr;   // 全屏
  QPushButton* BitBtn2 = nullptr;   // 放大
  QPushButton* BitBtn3 = nullptr;   // 缩小
  QPushButton* BitBtn4 = nullptr;   // 首页
  QPushButton* BitBtn5 = nullptr;   // 上页
  QPushButton* BitBtn6 = nullptr;   // 下页
  QPushButton* BitBtn7 = nullptr;   // 末页
  QPushButton* BitBtn9 = nullptr;   // 打印
  QPushButton* BitBtn10 = nullptr;  // 返回
  QLabel* Label1 = nullptr;         // current/total
  QScrollBar* ScrollBar1 = nullptr;  // horizontal
  QScrollBar* ScrollBar2 = nullptr;  // vertical
  QTimer* Timer1 = nullptr;          // starts the run once the window is shown

  int PageCount = 0;    // sheets made
  int CurrentPage = 1;  // sheet shown
  bool Cancel = false;  // 返回 was pressed

  // The temporary folder the sheets are saved in (Windows form, trailing "\").
  std::string tempFolder;
  // The sheets a preview draws come from `source` (the page renderer unless a test
  // gives another).
  void SetSheetSource(std::unique_ptr<SheetSource> source);
  bool Running() const;

  void BitBtn1Click();  // 全屏
  void BitBtn2Click();  // 放大
  void BitBtn3Click();  // 缩小
  void BitBtn4Click();  // 首页
  void BitBtn5Click();  // 上页
  void BitBtn6Click();  // 下页
  void BitBtn7Click();  // 末页
  void BitBtn9Click();  // 打印 (TprviewPrint.cpp)
  void BitBtn10Click(); // 返回
  void Timer1Timer();
  void scrollinit();

  // Printing (TprviewPrint.cpp). The entry form's query by row or by column, as it
  // shows it, printed with the print selection's settings.
  void printform(const QueryPrintSource& query);
  // The print selection's paper and copies into the printer, and the placement of the
  // pages into the renderer; gives the placement.
  PrintPlacement ApplyPrintSettings();
  // The printer's paper (millimetres, the long side first) in the chosen orientation
  // and the copies; false when the printer refused it.
  bool SetPrinterPaper(int length, int width);
  // The renderer the preview and printing share; its layout state lives on between
  // runs.
  PageRenderer& Renderer() { return *renderer_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Every way of closing stops the run.
  void done(int result) override;

 private:
  void FormShow();
  // Makes the next page; a finished sheet is kept and saved.
  void MakePage();
  void FinishSheet();
  // Saves the sheet as the page file; false (reported) when the file cannot be replaced.
  bool SaveSheet(const std::vector<uint8_t>& jpeg);
  void ShowSheet(int page);
  void ShowPageNumbers();
  void Resize(PreviewSize size);
  void PlaceBars();
  PreviewSize WindowSize() const;
  // Runs an event's work; what it throws is reported as the application reports it.
  void Guarded(void (Tprview::*work)());
  // Runs a button's work with the button disabled meanwhile.
  template <typename Work>
  void WhileDisabled(QPushButton* button, Work work);

  // The printing run over the selection, after the printer question.
  void PrintSelection();
  // Margins the pages cannot be printed with are said and refused (true).
  bool RefusedMargins(const PrintFormValues& settings, int widthBudget);
  // Prints the pages from the run's first on, one printer job with a page per sheet;
  // `numberSheets` counts the page numbers on. False when the printer could not start.
  bool PrintPages(bool numberSheets);

  TmainData& main_;
  Tlist6& list6_;
  std::unique_ptr<PageRenderer> renderer_;
  std::unique_ptr<SheetSource> source_;
  // The paper last given to the printer: the empty paper item keeps it.
  int appliedPaper_;
  QTimer* pageTimer_ = nullptr;  // one page per tick while a run lasts
  bool showFirst_ = false;       // the first finished sheet is still to be shown
  bool firstPreviewPage_ = false;
  int nextSheet_ = 1;            // k: the number of the next page file
  // The finished sheets as saved (JPEG bytes), shown from here, whatever became of
  // their files.
  std::vector<std::vector<uint8_t>> sheets_;
};

}  // namespace stats
