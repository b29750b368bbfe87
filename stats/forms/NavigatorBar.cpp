/*
 * Builds a row of six tool buttons from one table that pairs each button with its step. A click
 * never calls a step directly: it hands the step to the guard, which decides how to run it. The
 * four moves go straight to the dataset, while insert and delete are the callbacks given by the
 * form.
 */
#include "stats/forms/NavigatorBar.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "platform/dataset/TDataSet.h"

namespace stats {

NavigatorBar::NavigatorBar(platform::TDataSet& dataSet, std::function<void()> insertRecord,
                           std::function<void()> deleteRecord, Guard guard, QWidget* parent)
    : QWidget(parent) {
  setObjectName("DBNavigator1");
  // The steps keep this pointer, so the dataset must outlive the bar.
  platform::TDataSet* set = &dataSet;
  const struct {
    QToolButton** button;
    const char* name;
    const char* text;
    std::function<void()> step;
  } kButtons[] = {
      {&NavFirst, "NavFirst", "|<", [set] { set->First(); }},
      {&NavPrior, "NavPrior", "<", [set] { set->Prior(); }},
      {&NavNext, "NavNext", ">", [set] { set->Next(); }},
      {&NavLast, "NavLast", ">|", [set] { set->Last(); }},
      {&NavInsert, "NavInsert", "+", std::move(insertRecord)},
      {&NavDelete, "NavDelete", "-", std::move(deleteRecord)},
  };
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  for (const auto& entry : kButtons) {
    auto* button = new QToolButton(this);
    button->setObjectName(entry.name);
    button->setText(entry.text);
    // Guard and step are captured by value because the table and the parameters are gone when a
    // click arrives.
    connect(button, &QToolButton::clicked, this, [guard, step = entry.step] { guard(step); });
    layout->addWidget(button);
    *entry.button = button;
  }
  layout->addStretch();
}

}  // namespace stats
