#pragma once
// The look shared by the two unit forms (reporting units and common units): the grid
// with its titles centred in bold 宋体, the navigator bar above it and the buttons in
// a column beside it (none of them pressed by Return, which belongs to the grid); the
// error guard of their steps, and the wording of a number another unit has.

#include <functional>
#include <initializer_list>

#include "platform/errors/ApplicationException.h"

class QDialog;
class QPushButton;
class QWidget;

namespace platform {
class DataSetGrid;
class DataSetModel;
}

namespace stats {

platform::DataSetGrid* MakeUnitGrid(QWidget* parent, platform::DataSetModel* model);
// Runs a step of the form; an error is reported as any error is, and the grid gets
// the focus back. False when the step raised.
bool RunGuarded(const std::function<void()>& step, QWidget* focusAfter);
// While a unit form lives, a unit number another unit has (the engine's key violation,
// met by the grid's post or a step of the form) is reported in the program's words
// naming the number's column; every other error goes to the handler it found.
class UnitKeyWording {
 public:
  UnitKeyWording();
  ~UnitKeyWording();
  UnitKeyWording(const UnitKeyWording&) = delete;
  UnitKeyWording& operator=(const UnitKeyWording&) = delete;

 private:
  platform::ApplicationExceptionHandler previous_;
};

void LayOutUnitForm(QDialog* form, QWidget* navigator, platform::DataSetGrid* grid,
                    std::initializer_list<QPushButton*> buttons);

}  // namespace stats
