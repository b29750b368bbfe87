#pragma once
// Tfrm_ResultMDIForm: the comparison tool's main window, an MDI frame. Hidden at the
// start, it shows the year manager once, then moves between the parameter dialog and
// the comparison it shows, until the parameter dialog is left without a comparison.
// It remembers the last choices from one comparison to the next.

#include <QAction>
#include <QActionGroup>
#include <QDialog>
#include <QMainWindow>
#include <QMdiArea>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/compare/CGlobalVariant.h"
#include "tools/compare/CompareParameters.h"
#include "tools/compare/ComparisonRun.h"
#include "tools/compare/ComparisonSync.h"
#include "tools/compare/YearData.h"

namespace tools::compare {

class Tfrm_ResultMDIChild;
class Tfrm_SetParam;

class Tfrm_ResultMDIForm : public QMainWindow {
 public:
  // `exeDir`: the program folder in Windows form with its trailing "\".
  explicit Tfrm_ResultMDIForm(std::string exeDir);
  ~Tfrm_ResultMDIForm() override;

  // Shows a dialog modally and gives its result; tests answer in its place.
  std::function<int(QDialog& dialog)> ShowModal;
  // Ends the program (the application's message loop).
  std::function<void()> Terminate;
  // Shows the comparison of the accepted choices in the frame (steps after the
  // parameters); the frame is visible when it is called. CompareChosen unless a test
  // stands in.
  std::function<void()> ShowComparison;

  // The first timer tick: the year manager, then the first comparison cycle.
  void Timer1Timer();
  // One comparison cycle: the parameters, then the comparison.
  void RunComparison();
  // The parameter dialog with the remembered choices; on OK they are stored.
  int ShowParameters();
  // Closes every comparison window, the last first.
  void CloseAllChildren();
  // The comparison: the three templates written into the program folder, the windows
  // B-A, B and A tiled, A and B filled from their year rows, the check pass and its
  // report, each book written back over its template. A template that is missing or
  // a query that fails closes the windows and brings the parameters back.
  void CompareChosen();
  // The comparison windows, in the frame's order.
  std::vector<Tfrm_ResultMDIChild*> Children() const;

  const ComparisonChoices& Choices() const { return choices_; }
  const std::string& ExeDir() const { return exeDir_; }
  CGlobalVariant& Global() { return *global_; }
  // The scale the zoom items last chose (per cent).
  int ViewScale() const { return viewScale_; }

  void mnu_WindowTileHorizontalClick();
  void mnu_WindowTileVerticalClick();
  void mnu_ShowMDIChildTitleClick();
  void mnu_ViewResultDocClick();

  QMdiArea* MdiArea;
  QTimer* Timer1;
  QAction* mnu_LocateType_Cell;
  QAction* mnu_ViewResultDoc;
  QAction* mnu_WindowTileHorizontal;
  QAction* mnu_WindowTileVertical;
  QAction* mnu_ShowMDIChildTitle;
  std::vector<QAction*> mnu_Percent;  // 100, 90, 75, 66, 50, 33

 protected:
  // FormCloseQuery: closing is refused while a comparison is shown; the parameter
  // dialog comes back instead.
  void closeEvent(QCloseEvent* event) override;
  // The comparison's tiling follows the frame's size (see TileComparison).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenu();
  void FillParameters(Tfrm_SetParam& dialog) const;
  void StoreParameters(const Tfrm_SetParam& dialog);
  void Zoom(int scale);
  Tfrm_ResultMDIChild* CreateChild(const std::string& file, const std::string& kind, const std::string& caption);
  std::vector<ComparisonView*> Views() const;
  // Fills a window from its side's year row; false when there is none to open.
  bool FillFromComparedRow(Tfrm_ResultMDIChild& window, ComparedSide side);
  void ReturnToParameters();
  // Tiles the comparison's windows one above the other, and again whenever the frame
  // takes another size (the window manager maximises the frame after it was shown)
  // until the user moves or sizes one of them.
  void TileComparison();
  void Tile(bool horizontal);

  std::string exeDir_;
  std::unique_ptr<CGlobalVariant> global_;
  std::unique_ptr<YearData> years_;
  std::unique_ptr<CompareParameters> parameters_;
  std::unique_ptr<ComparisonRun> run_;
  ComparisonChoices choices_;
  bool yearManagerUp_ = false;
  bool followFrame_ = false;  // the comparison's tiling follows the frame's size
  bool tiling_ = false;       // the windows move because they are tiled
  int viewScale_ = 90;
};

}  // namespace tools::compare
