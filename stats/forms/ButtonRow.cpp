/*
 * Lays the buttons behind a leading stretch, which takes the spare width on the left.
 */
#include "stats/forms/ButtonRow.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace stats {

QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (QPushButton* button : buttons) row->addWidget(button);
  return row;
}

}  // namespace stats
