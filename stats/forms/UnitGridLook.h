#pragma once
// The look shared by the two unit forms (reporting units and common units): the grid
// with its titles centred in bold 宋体, the navigator bar above it and the buttons in
// a column beside it (none of them pressed by Return, which belongs to the grid); and
// the error guard of their steps.

#include <functional>
#include <initializer_list>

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
void LayOutUnitForm(QDialog* form, QWidget* navigator, platform::DataSetGrid* grid,
                    std::initializer_list<QPushButton*> buttons);

}  // namespace stats
