/*
 * Runs the print preview as a chain of single-shot timers: showing the window starts Timer1, its
 * tick resets the run state and begins the sheet source, and pageTimer_ is then restarted after a
 * drawn page until the source reports the end. Pages accumulate on Image2; a completed sheet is
 * encoded once and those bytes go both to a temporary file and into sheets_, from which paging
 * decodes them. Image1's own geometry holds the zoom and scroll position, so the zoom handlers
 * read it and the scroll bars move it. Cancel is tested between the steps of a page, because a run
 * can be ended while one is in progress.
 */
#include "stats/forms/Tprview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

#include "engine/base/OSCalls.h"
#include "platform/dialogs/DialogService.h"
#include "platform/documents/JpegFile.h"
#include "platform/errors/ApplicationException.h"
#include "platform/files/WholeFile.h"
#include "platform/files/WinFile.h"
#include "platform/qt/QtText.h"
#include "platform/qt/ScreenFit.h"
#include "platform/text/Gbk.h"
#include "stats/PageRenderer.h"
#include "stats/SubTableGrids.h"
#include "stats/TmainData.h"
#include "stats/forms/RendererSheets.h"
#include "stats/forms/Tlist6.h"

using platform::Text;

namespace stats {

namespace {

constexpr int kJpegQuality = 90;
constexpr int kBarHeight = 41;
constexpr int kScrollBarThickness = 18;
constexpr int kDeleteAttempts = 3;

platform::RgbImage ToRgb(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  platform::RgbImage out{rgb.width(), rgb.height(), {}};
  const size_t stride = static_cast<size_t>(rgb.width()) * 3;
  out.pixels.reserve(stride * static_cast<size_t>(rgb.height()));
  for (int y = 0; y < rgb.height(); ++y) {
    const uchar* line = rgb.constScanLine(y);
    out.pixels.insert(out.pixels.end(), line, line + stride);
  }
  return out;
}

QScrollBar* PageScrollBar(Qt::Orientation orientation, const char* name, QWidget* parent) {
  auto* bar = new QScrollBar(orientation, parent);
  bar->setObjectName(name);
  bar->setSingleStep(50);
  bar->setPageStep(100);
  bar->hide();
  return bar;
}

}  // namespace

// The source draws through *renderer_, so renderer_ must stay declared before source_ in the
// class: members are built in that order and destroyed in reverse.
Tprview::Tprview(TmainData& main, Tlist6& list6, QWidget* parent)
    : QDialog(parent),
      Image2(kPreviewWidth, kPreviewHeight, QImage::Format_RGB32),
      main_(main),
      list6_(list6),
      renderer_(std::make_unique<PageRenderer>(main, SharedSubTableGrids())),
      source_(std::make_unique<RendererSheets>(main, *renderer_)),
      appliedPaper_(kDefaultPaperIndex) {
  setObjectName("prview");
  setWindowTitle(Text("打印预览窗口"));
  // CustomizeWindowHint with only the title hint leaves out the close button. Closing by key or by
  // BitBtn10 still ends in done().
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  platform::FillAvailableArea(this);
  Image2.fill(Qt::white);
  tempFolder = korvel::TempFolder();

  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setScaledContents(true);
  Image1->setFocusPolicy(Qt::StrongFocus);
  Image1->hide();

  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  Panel1->setAutoFillBackground(true);
  auto* bar = new QHBoxLayout(Panel1);
  bar->setContentsMargins(4, 4, 4, 4);
  const auto button = [&](QPushButton*& field, const char* name, const char* caption, void (Tprview::*click)()) {
    field = new QPushButton(Text(caption), Panel1);
    field->setObjectName(name);
    bar->addWidget(field);
    // The member pointer is captured by value, since the enclosing helper's parameters are gone by
    // the time a click arrives.
    connect(field, &QPushButton::clicked, this, [this, click] { Guarded(click); });
  };
  button(BitBtn1, "BitBtn1", "全屏", &Tprview::BitBtn1Click);
  button(BitBtn2, "BitBtn2", "放大", &Tprview::BitBtn2Click);
  button(BitBtn3, "BitBtn3", "缩小", &Tprview::BitBtn3Click);
  button(BitBtn4, "BitBtn4", "首页", &Tprview::BitBtn4Click);
  button(BitBtn5, "BitBtn5", "上页", &Tprview::BitBtn5Click);
  button(BitBtn6, "BitBtn6", "下页", &Tprview::BitBtn6Click);
  button(BitBtn7, "BitBtn7", "末页", &Tprview::BitBtn7Click);
  button(BitBtn9, "BitBtn9", "打印", &Tprview::BitBtn9Click);
  button(BitBtn10, "BitBtn10", "返回", &Tprview::BitBtn10Click);
  Label1 = new QLabel(Panel1);
  Label1->setObjectName("Label1");
  bar->addWidget(Label1);
  bar->addStretch();

  ScrollBar1 = PageScrollBar(Qt::Horizontal, "ScrollBar1", this);
  ScrollBar2 = PageScrollBar(Qt::Vertical, "ScrollBar2", this);
  // Each bar changes one coordinate and keeps the other, so the two scroll independently.
  connect(ScrollBar1, &QScrollBar::valueChanged, this, [this](int position) { Image1->move(-position, Image1->y()); });
  connect(ScrollBar2, &QScrollBar::valueChanged, this,
          [this](int position) { Image1->move(Image1->x(), PreviewZoom::kTop - position); });

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setSingleShot(true);
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, [this] { Guarded(&Tprview::Timer1Timer); });
  pageTimer_ = new QTimer(this);
  pageTimer_->setSingleShot(true);
  // An interval of 0 fires once the waiting window events are handled, which lets clicks and
  // repaints in between two pages.
  pageTimer_->setInterval(0);
  connect(pageTimer_, &QTimer::timeout, this, [this] { MakePage(); });
}

// Defined here, where PageRenderer is a complete type; the header only declares it, and unique_ptr
// cannot delete an incomplete type.
Tprview::~Tprview() = default;

// Timer and button slots go through here because an exception must not escape into Qt's event
// loop.
void Tprview::Guarded(void (Tprview::*work)()) {
  try {
    (this->*work)();
  } catch (...) {
    platform::HandleApplicationException(std::current_exception());
  }
}

// Takes ownership; with a null source the window opens but no run starts. Set it before a run,
// since Begin is called only on the source held when Timer1 fires.
void Tprview::SetSheetSource(std::unique_ptr<SheetSource> source) { source_ = std::move(source); }

// True only while a page tick is pending: it is false during the Timer1 delay and, the timer being
// single-shot, inside MakePage itself.
bool Tprview::Running() const { return pageTimer_->isActive(); }

void Tprview::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void Tprview::FormShow() {
  BitBtn9->setEnabled(false);
  Image1->hide();
  Label1->clear();
  Timer1->start();
}

void Tprview::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Panel1->setGeometry(0, 0, width(), kBarHeight);
  PlaceBars();
}

// Stopping the timers prevents further ticks; Cancel covers a page already being made, which would
// otherwise restart pageTimer_.
void Tprview::done(int result) {
  Cancel = true;
  Timer1->stop();
  pageTimer_->stop();
  QDialog::done(result);
}

PreviewSize Tprview::WindowSize() const { return {width(), height()}; }

// Clears Cancel, which the previous closing left set, and resets PageCount, sheets_ and nextSheet_
// together: between ticks PageCount equals sheets_.size() and nextSheet_ is one more. The print
// settings are read once here for the whole run. If Begin gives false, no page is made and BitBtn9
// stays disabled.
void Tprview::Timer1Timer() {
  Cancel = false;
  showFirst_ = true;
  firstPreviewPage_ = true;
  Resize(PreviewZoom::kPage);
  if (ScrollBar2->isVisible()) ScrollBar2->setFocus();
  else Image1->setFocus();
  PageCount = 0;
  CurrentPage = 1;
  sheets_.clear();
  nextSheet_ = 1;
  if (!source_) return;
  const PrintFormValues settings = list6_.Values();
  if (source_->Begin(PlacePreview(settings), PreviewBudget(main_.setNo(), main_.systemName()))) pageTimer_->start();
}

// One tick draws one page, but a sheet may take several: while SheetContinues() holds, the next
// tick draws on the same Image2 and nothing is saved. The last page finishes its sheet in either
// case. An error returns without restarting the timer, so BitBtn9 stays disabled.
void Tprview::MakePage() {
  if (Cancel || !source_) return;
  bool done = true;
  try {
    done = source_->DrawPage(Image2, firstPreviewPage_);
  } catch (...) {
    // A table that cannot be read ends the run; the sheets made so far stay.
    platform::HandleApplicationException(std::current_exception());
    return;
  }
  firstPreviewPage_ = false;
  if (Cancel) return;  // 返回 while the page was drawn: the sheet is not saved
  if (done || !source_->SheetContinues()) FinishSheet();
  // Checked again because FinishSheet may have shown a message, and the run must not be restarted
  // if it was cancelled meanwhile.
  if (Cancel) return;
  if (done) BitBtn9->setEnabled(true);
  else pageTimer_->start();
}

void Tprview::FinishSheet() {
  std::vector<uint8_t> jpeg = platform::EncodeJpeg(ToRgb(Image2), kJpegQuality);
  // Saving comes before the move below, which empties jpeg. The result is ignored on purpose of
  // display: the sheet can be shown from memory even if its file failed.
  SaveSheet(jpeg);
  sheets_.push_back(std::move(jpeg));
  ++PageCount;
  ShowPageNumbers();
  if (showFirst_) {
    ShowSheet(PageCount);
    showFirst_ = false;
    Image1->show();
    // Keeps the page beneath the button panel and scroll bars, which it overlaps when enlarged or
    // scrolled.
    Image1->lower();
  }
  source_->SheetFinished();
  ++nextSheet_;
}

// An attribute value of -1 is taken as "no such file". An old file, say temp3.jpg when nextSheet_
// is 3, gets up to three delete attempts, ending early once it is gone; the new one is created
// only if the name is free.
bool Tprview::SaveSheet(const std::vector<uint8_t>& jpeg) {
  static const std::string kFailed = platform::Gbk("临时文件创建失败！");
  const std::string file = tempFolder + "temp" + std::to_string(nextSheet_) + ".jpg";
  for (int attempt = 0; attempt < kDeleteAttempts && platform::WinGetFileAttributes(file) != -1; ++attempt)
    platform::WinDeleteFile(file);
  if (platform::WinGetFileAttributes(file) == -1 && platform::CreateWholeFile(file, std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()))) return true;
  platform::Dialogs().ShowMessage(kFailed);
  return false;
}

// Pages count from 1, so page 1 is sheets_[0]. A number outside the finished sheets leaves the
// current picture unchanged.
void Tprview::ShowSheet(int page) {
  if (page < 1 || page > static_cast<int>(sheets_.size())) return;
  const std::vector<uint8_t>& jpeg = sheets_[static_cast<size_t>(page - 1)];
  QImage image;
  image.loadFromData(jpeg.data(), static_cast<int>(jpeg.size()), "JPG");
  Image1->setPixmap(QPixmap::fromImage(image));
}

void Tprview::ShowPageNumbers() { Label1->setText(QString("%1/%2").arg(CurrentPage).arg(PageCount)); }

template <typename Work>
void Tprview::WhileDisabled(QPushButton* button, Work work) {
  button->setEnabled(false);
  work();
  button->setEnabled(true);
}

void Tprview::BitBtn4Click() {
  WhileDisabled(BitBtn4, [this] {
    CurrentPage = 1;
    ShowSheet(CurrentPage);
    ShowPageNumbers();
  });
}

void Tprview::BitBtn5Click() {
  WhileDisabled(BitBtn5, [this] {
    // Leaves only the lambda, so WhileDisabled still enables the button again.
    if (CurrentPage <= 1) return;
    ShowSheet(--CurrentPage);
    ShowPageNumbers();
  });
}

void Tprview::BitBtn6Click() {
  WhileDisabled(BitBtn6, [this] {
    // PageCount grows during a run, so the limit is the last sheet finished so far; a later click
    // can go further.
    if (CurrentPage >= PageCount) return;
    ShowSheet(++CurrentPage);
    ShowPageNumbers();
  });
}

void Tprview::BitBtn7Click() {
  WhileDisabled(BitBtn7, [this] {
    CurrentPage = PageCount;
    ShowSheet(CurrentPage);
    ShowPageNumbers();
  });
}

void Tprview::BitBtn1Click() {
  WhileDisabled(BitBtn1, [this] { Resize(PreviewZoom::FullScreen(WindowSize())); });
}

void Tprview::BitBtn2Click() {
  // The label's current size is the only record of the zoom level, so each step starts from it.
  WhileDisabled(BitBtn2, [this] { Resize(PreviewZoom::ZoomIn({Image1->width(), Image1->height()}, WindowSize())); });
}

void Tprview::BitBtn3Click() {
  WhileDisabled(BitBtn3, [this] { Resize(PreviewZoom::ZoomOut({Image1->width(), Image1->height()}, WindowSize())); });
}

void Tprview::BitBtn10Click() {
  Cancel = true;
  close();
}

void Tprview::Resize(PreviewSize size) {
  Image1->resize(size.width, size.height);
  scrollinit();
}

void Tprview::scrollinit() {
  // Needed besides the resets below: setValue signals only on a change, so with a bar already at 0
  // the label would not be moved to kTop.
  Image1->move(0, PreviewZoom::kTop);
  ScrollBar1->setValue(0);
  ScrollBar2->setValue(0);
  const PreviewScroll scroll = PreviewZoom::Scroll({Image1->width(), Image1->height()}, WindowSize());
  ScrollBar1->setMaximum(scroll.horizontalMax);
  ScrollBar1->setVisible(scroll.horizontal);
  ScrollBar2->setMaximum(scroll.verticalMax);
  ScrollBar2->setVisible(scroll.vertical);
  // Without the vertical bar the page itself takes the keys.
  if (!scroll.vertical && ScrollBar2->hasFocus()) Image1->setFocus();
  PlaceBars();
}

// Each bar gives up the corner when the other is visible. In a 1000 by 700 window with both shown,
// the horizontal bar is 982 wide at y 682, and the vertical one is 700 - 41 - 18 = 641 high at x
// 982. Called after resizing and after scrollinit, as both can change the result.
void Tprview::PlaceBars() {
  const int right = ScrollBar2->isVisible() ? kScrollBarThickness : 0;
  ScrollBar1->setGeometry(0, height() - kScrollBarThickness, width() - right, kScrollBarThickness);
  const int bottom = ScrollBar1->isVisible() ? kScrollBarThickness : 0;
  ScrollBar2->setGeometry(width() - kScrollBarThickness, kBarHeight, kScrollBarThickness,
                          height() - kBarHeight - bottom);
  Panel1->raise();
  ScrollBar1->raise();
  ScrollBar2->raise();
}

}  // namespace stats
