#pragma once
// The row of a dialog's buttons, right-aligned in the order given.

#include <initializer_list>

class QHBoxLayout;
class QPushButton;

namespace stats {

QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons);

}  // namespace stats
