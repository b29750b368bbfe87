/*
 * Gives the unit forms their common grid, page layout, error guard and error wording. A form sets
 * the model's columns first, then makes the grid, and lays everything out last, since the form's
 * width is summed from the columns. RunGuarded sends an exception to the application's handler;
 * while a UnitKeyWording exists that handler is its lambda, which rewords key violations and
 * passes other errors on.
 */
#include "stats/forms/UnitGridLook.h"

#include <QDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineErrors.h"
#include "platform/dialogs/DialogService.h"
#include "platform/errors/ApplicationException.h"
#include "platform/errors/RefusalText.h"
#include "platform/qt/DataSetGrid.h"
#include "platform/qt/FontMapping.h"
#include "platform/text/Gbk.h"

namespace stats {

platform::DataSetGrid* MakeUnitGrid(QWidget* parent, platform::DataSetModel* model) {
  auto* grid = new platform::DataSetGrid(parent);
  grid->setObjectName("DBGrid1");
  grid->horizontalHeader()->setFont(platform::SongTiFont(9, true));
  grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  grid->SetDataSetModel(model);
  return grid;
}

bool RunGuarded(const std::function<void()>& step, QWidget* focusAfter) {
  bool done = true;
  try {
    step();
  } catch (...) {
    platform::HandleApplicationException(std::current_exception());
    done = false;
  }
  focusAfter->setFocus();
  return done;
}

UnitKeyWording::UnitKeyWording() {
  // The call hands back the handler it replaces, kept in previous_ for passing errors on and for
  // the destructor. The lambda holds this, so the object must stay in place while it is installed;
  // copying is ruled out in the class.
  previous_ = platform::SetApplicationExceptionHandler([this](const std::exception& error) {
    if (korvel::ErrorCodeOf(error) != korvel::KORVEL_KEYVIOL) {
      if (previous_) return previous_(error);
      return platform::Dialogs().ReportError(platform::ErrorReportText(error));
    }
    // The engine's fault names the table; the unit forms name the field their key is.
    platform::LayerFault fault = platform::FaultOf(error);
    fault.field = platform::Gbk("编号");
    platform::Dialogs().ReportError(platform::RefusalText(platform::Gbk("保存单位"), fault));
  });
}

// Puts back what the constructor found, so nested objects have to end in the reverse order of
// their creation.
UnitKeyWording::~UnitKeyWording() { platform::SetApplicationExceptionHandler(std::move(previous_)); }

void LayOutUnitForm(QDialog* form, QWidget* navigator, platform::DataSetGrid* grid,
                    std::initializer_list<QPushButton*> buttons) {
  auto* column = new QVBoxLayout;
  for (QPushButton* button : buttons) {
    // Return belongs to the grid: no button of these forms is pressed (or the form
    // closed) by it.
    button->setAutoDefault(false);
    button->setDefault(false);
    column->addWidget(button);
  }
  column->addStretch();
  auto* layout = new QGridLayout(form);
  layout->addWidget(navigator, 0, 0);
  layout->addWidget(grid, 1, 0);
  layout->addLayout(column, 1, 1);
  int width = 0;
  // Column widths of 47, 261, 84 and 179 add up to 571, so the form opens 751 wide; the 180 leaves
  // room for the button column.
  for (int i = 0; i < grid->model()->columnCount(); ++i) width += grid->columnWidth(i);
  form->resize(width + 180, 480);
}

}  // namespace stats
