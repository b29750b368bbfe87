#pragma once
// NavigatorBar: the row of navigator buttons over a form's grid: first, prior, next,
// last, insert and delete. The moves act on the dataset; the insert and the delete are
// the form's own (a delete with its rules and question), the bar deleting nothing by
// itself. Every step runs through the form's error guard.

#include <QWidget>

#include <functional>

class QToolButton;

namespace platform {
class TDataSet;
}

namespace stats {

class NavigatorBar : public QWidget {
 public:
  using Guard = std::function<void(const std::function<void()>& step)>;
  NavigatorBar(platform::TDataSet& dataSet, std::function<void()> insertRecord, std::function<void()> deleteRecord,
               Guard guard, QWidget* parent = nullptr);

  QToolButton* NavFirst = nullptr;
  QToolButton* NavPrior = nullptr;
  QToolButton* NavNext = nullptr;
  QToolButton* NavLast = nullptr;
  QToolButton* NavInsert = nullptr;
  QToolButton* NavDelete = nullptr;
};

}  // namespace stats
